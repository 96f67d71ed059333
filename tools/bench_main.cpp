// taluvex-bench: what each pass and each frame costs against the latency floor of the chaos game.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "engine/figures.h"
#include "engine/plot.h"
#include "engine/random.h"
#include "engine/render.h"
#include "tools/bench_shared.h"

// The chain in its plain form: chooseMap and applyMap from the settled point, the global generator.
static void runReferenceChain(int32_t points)
{
    float x, y;
    settlePoint(benchFigure, x, y);
    seedRandom(0);
    for (int32_t i = 0; i < points; i++)
        applyMap(x, y, benchFigure.maps[chooseMap(benchFigure)]);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
}

static void BM_ChainFloor(benchmark::State& state)
{
    floorSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        runFloorPass();
    reportFloor(state, start, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ChainFloor)->Unit(benchmark::kMicrosecond);

static void BM_ReferenceChain(benchmark::State& state)
{
    const int32_t points = benchPoints();
    floorSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        runReferenceChain(points);
    reportFloor(state, start, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ReferenceChain)->Unit(benchmark::kMicrosecond);

// The bounds pass alone, keeping its points for the plot as the render loop has it do.
static void BM_BoundsPass(benchmark::State& state)
{
    plotReserve(benchPoints());
    floorSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        measureBounds(benchFigure);
    reportFloor(state, start, static_cast<double>(state.iterations()));
    plotRelease();
}
BENCHMARK(BM_BoundsPass)->Unit(benchmark::kMicrosecond);

// A drawing area of the benchmark's arguments (width, height, depth).
static PlotFrame openArgsFrame(const benchmark::State& state)
{
    return openBenchFrame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) == 32);
}

static void plotAndClear(PlotFrame& frame)
{
    plotFigure(benchFigure, frame);
    clearFrame(frame);
}

// The plot pass of the kept points and the clear of what it stored, the bounds pass done once before.
static void BM_PlotAndClear(benchmark::State& state)
{
    PlotFrame frame = openArgsFrame(state);
    measureBounds(benchFigure);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        plotAndClear(frame);
    reportFloor(state, start, static_cast<double>(state.iterations()));
    closeBenchFrame(frame);
}

// One fresh frame as the render loop draws it: the bounds pass, which clears the frame before as it
// goes, then the plot pass.
static void BM_Frame(benchmark::State& state)
{
    PlotFrame frame = openArgsFrame(state);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        drawFigure(benchFigure, frame, true);
    reportFloor(state, start, static_cast<double>(state.iterations()));
    closeBenchFrame(frame);
}

// Drawing areas of 1024x768 and 3072x1728 at both depths.
static void frameSizes(benchmark::internal::Benchmark* bench)
{
    bench->Args({1024, 768, 32})->Args({1024, 768, 16})->Args({3072, 1728, 32})->Args({3072, 1728, 16});
    bench->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_PlotAndClear)->Apply(frameSizes);
BENCHMARK(BM_Frame)->Apply(frameSizes);

// Frames of the real render loop on the headless backend, averaged over the animation: deformed
// shapes come twice each, and every change of figure brings a move of fresh frames.
static void BM_AnimationFrame(benchmark::State& state)
{
    const bool depth32 = state.range(2) == 32;
    const int64_t benchFrames = 1200;
    const RunSetup run =
        benchAnimation(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), depth32, 100, benchFrames);
    floorSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        setUpRun(run);
        renderThreadMain(nullptr);
    }
    reportFloor(state, start, static_cast<double>(benchFrames) * state.iterations());
    state.counters["frame_us"] = benchmark::Counter(static_cast<double>(benchFrames) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    endBenchAnimation();
}
BENCHMARK(BM_AnimationFrame)
    ->Args({1024, 768, 32})
    ->Args({1024, 768, 16})
    ->Args({3072, 1728, 32})
    ->Args({3072, 1728, 16})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK_MAIN();
