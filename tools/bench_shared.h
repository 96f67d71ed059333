// What the benchmark programs share: the latency floor of the chaos game at quality 300 as the
// yardstick, the counters that report a row against it, a frame buffer to draw fresh frames in, and
// the measure of the real render loop paced as the saver runs it.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "engine/figures.h"
#include "engine/plot.h"
#include "engine/render.h"
#include "tools/bench_frames.h"

double floorSeconds(); // seconds of one floor pass, the best batch, timed once per run
void runFloorPass();   // one pass of the floor chain
// X_floor and ns_point of units passes or frames since start.
void reportFloor(benchmark::State& state, std::chrono::steady_clock::time_point start, double units);

// The settings of an animation at quality 300 with long lives and moves, and its run on that
// screen.
RunSetup benchAnimation(int width, int height, bool depth32, int zoom, int64_t frames);
void endBenchAnimation(); // the settings and the run's clock and budget back to their defaults
// Sets drawArea, makes a black buffer and reserves the room for kept points.
PlotFrame openBenchFrame(int width, int height, bool depth32);
void closeBenchFrame(PlotFrame& frame); // frees the buffer and the kept points

// What the paced runs of the real render loop cost in all, in seconds: the wall time, this thread's
// processor time and the server's (negative when it cannot be read).
struct LoopCost {
    double wall, saver, server;
};

// The paced runs' animation: a warm start of kPacedWarmFrames that the measures leave out (the
// screen cleared, the first frames put whole), then frames more, at 60 frames a simulated second.
constexpr int64_t kPacedWarmFrames = 120;
RunSetup pacedRun(const VideoMode& screen, int64_t frames);

double threadSeconds(); // this thread's processor time so far
// Each iteration's run of frames after a warm start left out, settle waiting for the server;
// frame_us, saver_us, server_us and share_pct a frame.
LoopCost measurePacedRuns(benchmark::State& state, const VideoMode& screen, int64_t frames, double (*serverSeconds)(),
                          void (*settle)());
