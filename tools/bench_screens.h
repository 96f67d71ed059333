// What the benchmarks of drawing against showing share: the rows' screen sizes and drawing areas, the
// engine's fresh frame of an area, the frame_us counter, an Xvfb of their own to show on, and the
// processor time of a server.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/types.h>

#include <chrono>
#include <vector>

// The arguments of every row: screen width, screen height, zoom and depth in bits.
struct ScreenRow {
    int screenWidth, screenHeight, areaWidth, areaHeight, left, top;
    bool depth32;
};

ScreenRow screenRow(const benchmark::State& state); // the row's screen, its centred drawing area and depth
// Frame_us: microseconds per frame since start.
void reportFrame(benchmark::State& state, std::chrono::steady_clock::time_point start, double frames);
// Full HD and 4K, zoom 80 and 100, both depths, wall-clock microseconds.
void screenSizes(benchmark::internal::Benchmark* bench);
// The same at quality 40 (the default) and 300, the quality the fifth argument.
void showSizes(benchmark::internal::Benchmark* bench);
void BM_Draw(benchmark::State& state); // the engine's fresh frame of the row's drawing area

// An Xvfb on a free display, exported as DISPLAY once it accepts clients.
bool startXvfb(const std::vector<const char*>& screenArguments, pid_t& process);
void stopProcess(pid_t& process);     // ends a child started here and waits for it; 0 is nothing
double processSeconds(pid_t process); // every thread's processor seconds so far; -1 when unreadable
