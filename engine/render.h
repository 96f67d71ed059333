// The render loop: the whole life of the render thread, from set-up through frames to tear-down.
#pragma once

#include <atomic>
#include <cstdint>

#include "display/present.h"
#include "display/video.h"
#include "engine/figures.h"

extern std::atomic<bool> keepRunning; // the loop runs while set; input handling, a signal or the frame limit clears it
extern int64_t framesShown;           // frames the loop has shown since its set-up; the screen clear shows none
extern int64_t frameLimit;            // the loop clears keepRunning once this many frames are shown; 0 for no limit

extern IfsFigure shownFigure;    // the blend drawn in the current frame
extern float morphFraction;      // 0 shows morphStart, 1 shows morphTarget
extern float morphStep;          // added to morphFraction after each frame
extern int16_t deformationCount; // deformations since the last change of figure, compared as 16-bit
extern uint8_t currentFigure;    // catalogue index of the figure in use
extern int32_t drawLeft;         // screen column of the drawing area's left edge
extern int32_t drawTop;          // screen row of the drawing area's top edge
extern int32_t frameBytes;       // bytes uploaded per frame

// What one run of the render loop is given by whoever starts it.
struct RunSetup {
    VideoMode screen;       // the screen's width, height and depth (32 or 16 bits)
    int64_t simulatedStart; // what the simulated clock reads at the first frame
    int64_t simulatedRate;  // frames per simulated second; 0 reads the calendar
    int64_t frameLimit;     // frames before the loop stops by itself; 0 for none
};

// The frame with what the engine's record tells of it.
PresentFrame frameRecord(const void* pixels, int width, int height, int bitsPerPixel, int32_t byteCount);
void setUpRun(const RunSetup& run); // videoMode, the clock and the frame budget for the next run, keepRunning set
uint32_t renderThreadMain(void* parameter); // runs the animation until keepRunning is clear; returns 0
