// The bounds pass and the points it keeps for the plot pass of the same frame.
#pragma once

#include <cstdint>

#include "engine/figures.h"

// The points of the last bounds pass, written by it and replayed by the plot pass (engine/plot.cpp)
// instead of running the chain again.
extern const float* keptX;    // x of each point, keptCapacity entries
extern const float* keptY;    // y of each point
extern int32_t keptCapacity;  // room reserved by reserveKeptPoints
extern int32_t keptCount;     // points of the last bounds pass, or -1 when none are kept
extern IfsFigure keptFigure;  // the figure they belong to
extern uint32_t keptEndState; // the generator's state after that pass

bool reserveKeptPoints(int32_t pointCount); // room to keep pointCount points; false if refused
void releaseKeptPoints();                   // frees it; nothing is kept afterwards
