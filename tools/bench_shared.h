// What the benchmark programs share: the latency floor of the chaos game at quality 300 as the
// yardstick, the counters that report a row against it, and a frame buffer to draw fresh frames in.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "engine/figures.h"
#include "engine/plot.h"
#include "tools/bench_frames.h"

double floorSeconds();   // seconds of one floor pass, the best batch, timed once per run
void runFloorPass();     // one pass of the floor chain
void reportFloor(benchmark::State& state, std::chrono::steady_clock::time_point start, double units); // x_floor and ns_point of units passes or frames since start

PlotFrame openBenchFrame(int width, int height, bool depth32); // sets drawArea, makes a black buffer and reserves the room for kept points
void closeBenchFrame(PlotFrame& frame); // frees the buffer and the kept points
