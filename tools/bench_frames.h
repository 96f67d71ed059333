// What the benchmarks draw, in the Linux and the Windows build alike: the fern at quality 300, and
// the figures of a short morph as an animation shows them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/figures.h"

extern const IfsFigure& benchFigure; // the figure every benchmark draws: the fern

int32_t benchPoints();                 // sets quality 300 and returns its points per pass
std::vector<IfsFigure> morphFigures(); // a morph from the fern toward a second figure, forward and back
