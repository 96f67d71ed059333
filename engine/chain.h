// The chaos-game step compiled for one figure: what the bounds pass and the plot pass both walk.
#pragma once

#include <cstdint>

#include "engine/figures.h"
#include "engine/random.h"

// Map choice by draw thresholds, coefficients in double.
struct ChainMaps {
    int32_t threshold[4]; // map m is taken when the draw exceeds thresholds 0..m-1 only
    DoubleMaps maps;      // the coefficients of each map
};

void compileChain(const IfsFigure& figure, ChainMaps& chain); // the thresholds and coefficients of figure

// One chaos-game step, bit for bit the same as chooseMap followed by applyMap.
inline void chainStep(const ChainMaps& chain, uint32_t& state, float& x, float& y)
{
    const int32_t draw = advanceRandom(state);
    const int m = (draw > chain.threshold[0]) + (draw > chain.threshold[1]) + (draw > chain.threshold[2])
                  + (draw > chain.threshold[3]);
    stepDoubleMaps(chain.maps, m, x, y);
}
