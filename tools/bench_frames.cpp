// Owns the figures the benchmarks draw and the quality they draw them at.
#include "tools/bench_frames.h"

#include "engine/morph.h"
#include "engine/plot.h"
#include "settings/settings.h"

const IfsFigure& benchFigure = kFigureCatalogue[0]; // the fern, whose maps are chosen with uneven weights

int32_t benchPoints()
{
    saverSettings.quality.value = 300;
    return plotPointCount();
}

// Each figure is a small step from the one before; the steps run forward and back so that no step is
// a jump.
std::vector<IfsFigure> morphFigures()
{
    constexpr int kSteps = 8;
    std::vector<IfsFigure> figures;
    for (int step = 0; step < 2 * kSteps - 2; step++) {
        const int k = step < kSteps ? step : 2 * kSteps - 2 - step;
        IfsFigure figure;
        blendFigures(figure, benchFigure, kFigureCatalogue[1], static_cast<float>(k) / 200.0f);
        figures.push_back(figure);
    }
    return figures;
}
