// The bounds pass and the point plotters that turn one figure into one frame of pixels: the engine's
// whole face of the plotting, whose pieces (engine/chain.h, bounds.h, shade.h, scale.h, stores.h) pass
// their work to one another behind it.
#pragma once

#include <cstdint>

#include "engine/bounds.h"
#include "engine/figures.h"
#include "engine/frame.h"

bool plotReserve(int32_t pointCount); // keeps room to replay and clear pointCount points; false if refused
void plotRelease();                   // frees what plotReserve kept
void plotFigure32(const IfsFigure& figure, FrameBuffer32& buffer); // plot pass into 32-bit pixels
void plotFigure16(const IfsFigure& figure, FrameBuffer16& buffer); // plot pass into 16-bit pixels
// A fresh frame at its depth: the bounds pass (clearing frame of the last plot's stores as it goes
// when clearing), then the plot pass.
void drawFigure(const IfsFigure& figure, PlotFrame frame, bool clearing);
void plotFigure(const IfsFigure& figure, PlotFrame frame); // the plot pass alone at the frame's depth
void clearFrame(PlotFrame frame);                          // clearFrame32 or clearFrame16, at the frame's depth
void clearFrame32(FrameBuffer32& buffer);                  // zeroes the frame again after it was shown
void clearFrame16(FrameBuffer16& buffer);                  // zeroes the frame again after it was shown
uint32_t packPixel32(int intensity);                       // a 32-bit pixel of intensity 0..255 under colourSigns
uint16_t packPixel16(int intensity);                       // a 16-bit pixel of intensity under colourSigns
