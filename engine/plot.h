// The bounds pass and the point plotters that turn one figure into one frame of pixels: the engine's
// whole face of the plotting, whose pieces (engine/chain.h, bounds.h, shade.h, scale.h, stores.h) pass
// their work to one another behind it.
#pragma once

#include <cstdint>

#include "engine/figures.h"

// The box of one bounds pass, read by the plot pass of the same frame.
struct PlotBounds {
    float minX;
    float minY;
    float sizeX;
    float sizeY;
};

// The drawing area: width W, height H and N = W * H elements of a frame buffer.
struct DrawArea {
    int16_t width;
    int16_t height;
    int32_t pixelCount;
};

// Row-major 32-bit pixels (red 16-23, green 8-15, blue 0-7) of the drawing area.
struct FrameBuffer32 {
    uint32_t* pixels;
};

// Row-major 5-6-5 pixels of the drawing area.
struct FrameBuffer16 {
    uint16_t* pixels;
};

// A frame buffer of either depth, as the render loop holds it: the plotters' 32-bit pixels, or their
// 5-6-5 ones.
struct PlotFrame {
    void* pixels;
    bool depth32; // 32-bit pixels; else 16-bit
};

// The colour factors -1, 0 or +1 applied to every plotted pixel.
struct ColourSigns {
    int16_t first;  // blue of a 32-bit pixel; red (times 2048) of a 16-bit one
    int16_t second; // green of either (times 64 at 16 bits)
    int16_t third;  // red of a 32-bit pixel; blue (times 1) of a 16-bit one
};

extern PlotBounds plotBounds;   // written by measureBounds, read by the plotters
extern DrawArea drawArea;       // set once by the render loop (or a tool) before the first frame
extern ColourSigns colourSigns; // +1, +1, +1 until chooseColourSigns replaces them

bool plotReserve(int32_t pointCount);                                         // keeps room to replay and clear pointCount points; false if refused
void plotRelease();                                                           // frees what plotReserve kept
int32_t plotPointCount();                                                     // the points per pass, 200 * quality (0 when quality <= 0)
void measureBounds(const IfsFigure& figure);                                  // bounds pass into plotBounds
void measureBoundsClearing32(const IfsFigure& figure, FrameBuffer32& buffer); // clearFrame32, then measureBounds, the clear done inside the pass
void measureBoundsClearing16(const IfsFigure& figure, FrameBuffer16& buffer); // clearFrame16, then measureBounds, the clear done inside the pass
void plotFigure32(const IfsFigure& figure, FrameBuffer32& buffer);            // plot pass into 32-bit pixels
void plotFigure16(const IfsFigure& figure, FrameBuffer16& buffer);            // plot pass into 16-bit pixels
void drawFigure(const IfsFigure& figure, PlotFrame frame, bool clearing);     // a fresh frame at its depth: the bounds pass (clearing frame of the last plot's stores as it goes when clearing), then the plot pass
void plotFigure(const IfsFigure& figure, PlotFrame frame);                    // the plot pass alone at the frame's depth
void clearFrame(PlotFrame frame);                                             // clearFrame32 or clearFrame16, at the frame's depth
void clearFrame32(FrameBuffer32& buffer);                                     // zeroes the frame again after it was shown
void clearFrame16(FrameBuffer16& buffer);                                     // zeroes the frame again after it was shown
uint32_t packPixel32(int intensity);                                          // a 32-bit pixel of intensity 0..255 under colourSigns
uint16_t packPixel16(int intensity);                                          // a 16-bit pixel of intensity under colourSigns
