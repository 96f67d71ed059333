// Owns the latency floor of the chaos game that every benchmark row is measured against, and the
// benchmarks' frame buffers.
#include "tools/bench_shared.h"

#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/random.h"
#include "settings/settings.h"

// The floor's input: the fern's coefficients in double, its settled point, and the map of every step
// of a quality-300 pass, worked out in advance from the same draws the passes make.
struct FloorChain {
    DoubleMaps coefficients;
    float startX, startY;
    std::vector<uint8_t> maps;
};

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
void runFloorPass()
{
    const FloorChain& chain = floorChain();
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

// The best batch is the least disturbed one, so the ratios err on the high side.
double floorSeconds()
{
    static double seconds = 0.0;
    if (seconds == 0.0) {
        constexpr int kBatches = 30;
        constexpr int kRuns = 20;
        runFloorPass();
        for (int batch = 0; batch < kBatches; batch++) {
            const auto start = std::chrono::steady_clock::now();
            for (int run = 0; run < kRuns; run++)
                runFloorPass();
            const double batchSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
            if (seconds == 0.0 || batchSeconds < seconds)
                seconds = batchSeconds;
        }
    }
    return seconds;
}

void reportFloor(benchmark::State& state, std::chrono::steady_clock::time_point start, double units)
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perUnit = elapsed / units;
    state.counters["x_floor"] = perUnit / floorSeconds();
    state.counters["ns_point"] = perUnit / benchPoints() * 1e9;
}

PlotFrame openBenchFrame(int width, int height, bool depth32)
{
    drawArea = {static_cast<int16_t>(width), static_cast<int16_t>(height), width * height};
    const PlotFrame frame = {std::calloc(static_cast<size_t>(width) * height, depth32 ? 4 : 2), depth32};
    plotReserve(benchPoints());
    floorSeconds();
    return frame;
}

void closeBenchFrame(PlotFrame& frame)
{
    plotRelease();
    std::free(frame.pixels);
}

// Every deformed shape is shown twice, and a change of figure comes only after long lives.
RunSetup benchAnimation(int width, int height, bool depth32, int zoom, int64_t frames)
{
    saverSettings = SaverSettings();
    saverSettings.quality.value = 300;
    saverSettings.zoom.value = static_cast<int16_t>(zoom);
    saverSettings.lifeTimeOneFig.value = 200;
    saverSettings.countStepMorphing.value = 200;
    return {{static_cast<int16_t>(width), static_cast<int16_t>(height), static_cast<int16_t>(depth32 ? 32 : 16)},
            1700000000,
            30,
            frames};
}

void endBenchAnimation()
{
    setUpRun(RunSetup{});
    saverSettings = SaverSettings();
}

double threadSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One run of the render loop from the simulated clock's start.
static LoopCost runLoop(const RunSetup& run, double (*serverSeconds)(), void (*settle)())
{
    const double serverStart = serverSeconds(), saverStart = threadSeconds();
    const auto start = std::chrono::steady_clock::now();
    setUpRun(run);
    renderThreadMain(nullptr);
    settle();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double serverEnd = serverSeconds();
    return {wall, threadSeconds() - saverStart,
            serverStart >= 0.0 && serverEnd >= 0.0 ? serverEnd - serverStart : -1.0};
}

RunSetup pacedRun(const VideoMode& screen, int64_t frames)
{
    return {screen, 1700000000, 60, kPacedWarmFrames + frames};
}

// A run of the warm start alone is taken from a run of it and the frames, so the start is left out.
LoopCost measurePacedRuns(benchmark::State& state, const VideoMode& screen, int64_t frames, double (*serverSeconds)(),
                          void (*settle)())
{
    LoopCost cost = {0.0, 0.0, 0.0};
    for (auto _ : state) {
        const LoopCost warm = runLoop(pacedRun(screen, 0), serverSeconds, settle);
        const LoopCost all = runLoop(pacedRun(screen, frames), serverSeconds, settle);
        cost = {cost.wall + all.wall - warm.wall, cost.saver + all.saver - warm.saver,
                warm.server < 0.0 || all.server < 0.0 ? -1.0 : cost.server + all.server - warm.server};
    }
    const double shown = static_cast<double>(frames) * static_cast<double>(state.iterations());
    state.counters["frame_us"] = cost.wall / shown * 1e6;
    state.counters["saver_us"] = cost.saver / shown * 1e6;
    if (cost.server >= 0.0)
        state.counters["server_us"] = cost.server / shown * 1e6;
    state.counters["share_pct"] = (cost.saver + (cost.server > 0.0 ? cost.server : 0.0)) / cost.wall * 100.0;
    return cost;
}
