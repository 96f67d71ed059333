// The bounds pass and the points it keeps for the plot pass of the same frame, part of the
// plotting's face in engine/plot.h.
#pragma once

#include <cstdint>

#include "engine/figures.h"
#include "engine/frame.h"

// The points of the last bounds pass, written by it and replayed by the plot pass (engine/plot.cpp)
// instead of running the chain again.
extern const float* keptX;    // x of each point, keptCapacity entries
extern const float* keptY;    // y of each point
extern int32_t keptCapacity;  // room reserved by reserveKeptPoints
extern int32_t keptCount;     // points of the last bounds pass, or -1 when none are kept
extern IfsFigure keptFigure;  // the figure they belong to
extern uint32_t keptEndState; // the generator's state after that pass

bool reserveKeptPoints(int32_t pointCount);  // room to keep pointCount points; false if refused
void releaseKeptPoints();                    // frees it; nothing is kept afterwards
int32_t plotPointCount();                    // the points per pass, 200 * quality (0 when quality <= 0)
void measureBounds(const IfsFigure& figure); // bounds pass into plotBounds
// ClearFrame32, then measureBounds, the clear done inside the pass.
void measureBoundsClearing32(const IfsFigure& figure, FrameBuffer32& buffer);
// ClearFrame16, then measureBounds, the clear done inside the pass.
void measureBoundsClearing16(const IfsFigure& figure, FrameBuffer16& buffer);
