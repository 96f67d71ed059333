// taluvex-bench: what a frame costs against the bare chaos-game chain it is built on.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "display/video.h"
#include "engine/clock.h"
#include "engine/figures.h"
#include "engine/plot.h"
#include "engine/random.h"
#include "engine/render.h"
#include "settings/settings.h"

// The figure every benchmark draws: the fern, whose maps are chosen with uneven weights.
static const IfsFigure& benchFigure = kFigureCatalogue[0];

// The bare chain: P steps of chooseMap and applyMap from the settled point, as simple as it gets.
static void runBareChain(int32_t points)
{
    float x, y;
    settlePoint(benchFigure, x, y);
    seedRandom(0);
    for (int32_t i = 0; i < points; i++)
        applyMap(x, y, benchFigure.maps[chooseMap(benchFigure)]);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
}

// Seconds of one bare chain at quality 300, timed once per run as the yardstick of every ratio.
static double bareChainSeconds()
{
    static double seconds = 0.0;
    if (seconds == 0.0) {
        saverSettings.quality.value = 300;
        const int32_t points = plotPointCount();
        constexpr int kRuns = 400;
        runBareChain(points);
        const auto start = std::chrono::steady_clock::now();
        for (int run = 0; run < kRuns; run++)
            runBareChain(points);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
    }
    return seconds;
}

// The time per unit of work over the timed loop, as a multiple of the bare chain.
static void reportRatio(benchmark::State& state, std::chrono::steady_clock::time_point start, double units)
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["x_chain"] = elapsed / units / bareChainSeconds();
}

static void BM_BareChain(benchmark::State& state)
{
    saverSettings.quality.value = 300;
    const int32_t points = plotPointCount();
    for (auto _ : state)
        runBareChain(points);
    state.counters["points"] = points;
}
BENCHMARK(BM_BareChain)->Unit(benchmark::kMicrosecond);

// One fresh frame: bounds pass, plot pass and the clear that follows, at quality 300.
static void BM_Frame(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const bool wide = state.range(2) == 32;
    saverSettings.quality.value = 300;
    drawArea = {static_cast<int16_t>(width), static_cast<int16_t>(height), width * height};
    void* pixels = std::calloc(static_cast<size_t>(width) * height, wide ? 4 : 2);
    plotReserve(plotPointCount());
    FrameBuffer32 buffer32 = {static_cast<uint32_t*>(pixels)};
    FrameBuffer16 buffer16 = {static_cast<uint16_t*>(pixels)};
    bareChainSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        measureBounds(benchFigure);
        if (wide) {
            plotFigure32(benchFigure, buffer32);
            clearFrame32(buffer32);
        } else {
            plotFigure16(benchFigure, buffer16);
            clearFrame16(buffer16);
        }
    }
    reportRatio(state, start, static_cast<double>(state.iterations()));
    plotRelease();
    std::free(pixels);
}
BENCHMARK(BM_Frame)
    ->Args({1024, 768, 32})
    ->Args({1024, 768, 16})
    ->Args({3072, 1728, 32})
    ->Args({3072, 1728, 16})
    ->Unit(benchmark::kMicrosecond);

// Frames of the real render loop on the headless backend, averaged over the animation: deformed
// shapes come twice each, and every change of figure brings a move of fresh frames.
static void BM_AnimationFrame(benchmark::State& state)
{
    const bool wide = state.range(2) == 32;
    const int64_t benchFrames = 1200;
    saverSettings = SaverSettings();
    saverSettings.quality.value = 300;
    saverSettings.zoom.value = 100;
    saverSettings.lifeTimeOneFig.value = 200;
    saverSettings.countStepMorphing.value = 200;
    videoMode = {static_cast<int16_t>(state.range(0)), static_cast<int16_t>(state.range(1)),
                 static_cast<int16_t>(wide ? 32 : 16)};
    simulatedStart = 1700000000;
    simulatedRate = 30;
    frameLimit = benchFrames;
    bareChainSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        keepRunning.store(true, std::memory_order_relaxed);
        renderThreadMain(nullptr);
    }
    reportRatio(state, start, static_cast<double>(benchFrames) * state.iterations());
    state.counters["frame_us"] = benchmark::Counter(static_cast<double>(benchFrames) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    frameLimit = 0;
    simulatedRate = 0;
    saverSettings = SaverSettings();
}
BENCHMARK(BM_AnimationFrame)
    ->Args({1024, 768, 32})
    ->Args({3072, 1728, 32})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK_MAIN();
