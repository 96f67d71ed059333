// Blending of two figures and random deformation of one figure.
#pragma once

#include "engine/figures.h"

// Out = (1 - t) start + t target.
void blendFigures(IfsFigure& out, const IfsFigure& start, const IfsFigure& target, float t);
void deformFigure(IfsFigure& target, const IfsFigure& base); // target = base with 3..12 small random changes
