// Owns the compiling of a figure into its chaos-game step: the draw thresholds of its maps.
#include "engine/chain.h"

// The draw threshold of map m: the highest draw whose scaled value is within the running weight sum.
// The scaled draw grows with the draw, so the draws that pass form a prefix and a binary search finds it.
static int32_t drawThreshold(double sum)
{
    int32_t low = -1;
    int32_t high = 32767;
    while (low < high) {
        const int32_t middle = low + (high - low + 1) / 2;
        if (scaledDraw(middle) <= sum)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void compileChain(const IfsFigure& figure, ChainMaps& chain)
{
    double sum = 0.0;
    int32_t highest = -1;
    for (int m = 0; m < 4; m++) {
        sum += figure.maps[m].p;
        const int32_t threshold = drawThreshold(sum);
        // The first map whose prefix of draws holds the draw wins, so only a rising threshold matters.
        if (threshold > highest)
            highest = threshold;
        chain.threshold[m] = highest;
    }
    toDoubleMaps(figure, chain.maps);
}
