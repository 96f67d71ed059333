// taluvex-bench: what each pass and each frame costs against the latency floor of the chaos game.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "display/video.h"
#include "engine/clock.h"
#include "engine/figures.h"
#include "engine/plot.h"
#include "engine/random.h"
#include "engine/render.h"
#include "settings/settings.h"

// The figure every benchmark draws: the fern, whose maps are chosen with uneven weights.
static const IfsFigure& benchFigure = kFigureCatalogue[0];

// The floor's input: the fern's coefficients in double, its settled point, and the map of every step
// of a quality-300 pass, worked out in advance from the same draws the passes make.
struct FloorChain {
    DoubleMaps coefficients;
    float startX, startY;
    std::vector<uint8_t> maps;
};

// The points of every pass measured here: quality 300.
static int32_t benchPoints()
{
    saverSettings.quality.value = 300;
    return plotPointCount();
}

static const FloorChain& floorChain()
{
    static FloorChain chain;
    if (chain.maps.empty()) {
        toDoubleMaps(benchFigure, chain.coefficients);
        settlePoint(benchFigure, chain.startX, chain.startY);
        seedRandom(0);
        const int32_t points = benchPoints();
        for (int32_t i = 0; i < points; i++)
            chain.maps.push_back(static_cast<uint8_t>(chooseMap(benchFigure)));
    }
    return chain;
}

// The latency floor of one walker: every step waits for the one before, in float storage and double
// arithmetic, with nothing chosen, kept or stored. Anything a pass adds shows up above it.
static void runFloor(const FloorChain& chain)
{
    float x = chain.startX;
    float y = chain.startY;
    const uint8_t* maps = chain.maps.data();
    const size_t points = chain.maps.size();
    for (size_t i = 0; i < points; i++) {
        const int m = maps[i];
        stepDoubleMaps(chain.coefficients, m, x, y);
    }
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
}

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

// Seconds of one floor pass, the best batch of several, timed once per run as the yardstick of every
// ratio. The best batch is the least disturbed one, so the ratios err on the high side.
static double floorSeconds()
{
    static double seconds = 0.0;
    if (seconds == 0.0) {
        const FloorChain& chain = floorChain();
        constexpr int kBatches = 30;
        constexpr int kRuns = 20;
        runFloor(chain);
        for (int batch = 0; batch < kBatches; batch++) {
            const auto start = std::chrono::steady_clock::now();
            for (int run = 0; run < kRuns; run++)
                runFloor(chain);
            const double batchSeconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
            if (seconds == 0.0 || batchSeconds < seconds)
                seconds = batchSeconds;
        }
    }
    return seconds;
}

// The time per pass or frame over the timed loop, as a multiple of the floor and in ns per point.
static void reportFloor(benchmark::State& state, std::chrono::steady_clock::time_point start, double units)
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perUnit = elapsed / units;
    state.counters["x_floor"] = perUnit / floorSeconds();
    state.counters["ns_point"] = perUnit / benchPoints() * 1e9;
}

static void BM_ChainFloor(benchmark::State& state)
{
    const FloorChain& chain = floorChain();
    floorSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        runFloor(chain);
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

// A drawing area of the benchmark's arguments (width, height, depth) and its frame buffer; opening it
// also reserves the room for kept points.
struct BenchFrame {
    bool depth32;
    void* pixels;
    FrameBuffer32 buffer32;
    FrameBuffer16 buffer16;
};

static BenchFrame openBenchFrame(const benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    drawArea = {static_cast<int16_t>(width), static_cast<int16_t>(height), width * height};
    BenchFrame frame;
    frame.depth32 = state.range(2) == 32;
    frame.pixels = std::calloc(static_cast<size_t>(width) * height, frame.depth32 ? 4 : 2);
    frame.buffer32 = {static_cast<uint32_t*>(frame.pixels)};
    frame.buffer16 = {static_cast<uint16_t*>(frame.pixels)};
    plotReserve(benchPoints());
    floorSeconds();
    return frame;
}

static void closeBenchFrame(BenchFrame& frame)
{
    plotRelease();
    std::free(frame.pixels);
}

static void plotAndClear(BenchFrame& frame)
{
    if (frame.depth32) {
        plotFigure32(benchFigure, frame.buffer32);
        clearFrame32(frame.buffer32);
    } else {
        plotFigure16(benchFigure, frame.buffer16);
        clearFrame16(frame.buffer16);
    }
}

// The plot pass of the kept points and the clear of what it stored, the bounds pass done once before.
static void BM_PlotAndClear(benchmark::State& state)
{
    BenchFrame frame = openBenchFrame(state);
    measureBounds(benchFigure);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        plotAndClear(frame);
    reportFloor(state, start, static_cast<double>(state.iterations()));
    closeBenchFrame(frame);
}

// One fresh frame: bounds pass, plot pass and the clear that follows.
static void BM_Frame(benchmark::State& state)
{
    BenchFrame frame = openBenchFrame(state);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        measureBounds(benchFigure);
        plotAndClear(frame);
    }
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
    saverSettings = SaverSettings();
    saverSettings.quality.value = 300;
    saverSettings.zoom.value = 100;
    saverSettings.lifeTimeOneFig.value = 200;
    saverSettings.countStepMorphing.value = 200;
    videoMode = {static_cast<int16_t>(state.range(0)), static_cast<int16_t>(state.range(1)),
                 static_cast<int16_t>(depth32 ? 32 : 16)};
    simulatedStart = 1700000000;
    simulatedRate = 30;
    frameLimit = benchFrames;
    floorSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        keepRunning.store(true, std::memory_order_relaxed);
        renderThreadMain(nullptr);
    }
    reportFloor(state, start, static_cast<double>(benchFrames) * state.iterations());
    state.counters["frame_us"] = benchmark::Counter(static_cast<double>(benchFrames) * state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    frameLimit = 0;
    simulatedRate = 0;
    saverSettings = SaverSettings();
}
BENCHMARK(BM_AnimationFrame)
    ->Args({1024, 768, 32})
    ->Args({1024, 768, 16})
    ->Args({3072, 1728, 32})
    ->Args({3072, 1728, 16})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK_MAIN();
