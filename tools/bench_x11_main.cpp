// taluvex-bench-x11: which part of a frame on X is drawing and which is showing. At full-HD and 4K
// screens, with the drawing area at zoom 80 and 100, it times the engine's fresh frame, the X
// backend's showing of a finished frame (copy into the shared segment, the put, its completion), a
// plain copy of the frame's bytes as the showing's yardstick, the frame-rate overlay's share of a
// flip, and the real render loop on the window, at pixel size 1 and, on the 4K screen, 2.
// It uses the display $DISPLAY names, or starts an Xvfb of its own with a 24-bit and a 16-bit screen.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/present.h"
#include "display/present_x11.h"
#include "engine/render.h"
#include "host/fps_x11.h"
#include "settings/pixelsize.h"
#include "tools/bench_screens.h"
#include "tools/bench_shared.h"

// The display the showing rows use, and the Xvfb this program started for it, if any.
static Display* benchDisplay = nullptr; // null when there is none: the rows that need it are skipped
static pid_t xvfbProcess = 0;           // the Xvfb started here, ended at exit

static void openBenchDisplay()
{
    const char* named = std::getenv("DISPLAY");
    if (named && *named)
        benchDisplay = XOpenDisplay(nullptr);
    if (!benchDisplay && startXvfb({"-screen", "0", "3840x2160x24", "-screen", "1", "3840x2160x16"}, xvfbProcess))
        benchDisplay = XOpenDisplay(nullptr);
    if (benchDisplay)
        std::fprintf(stderr, "taluvex-bench-x11: showing on display %s%s\n", DisplayString(benchDisplay),
                     xvfbProcess ? " (an Xvfb started for this run)" : "");
    else
        std::fprintf(stderr, "taluvex-bench-x11: no X display (DISPLAY unset or refused, and no Xvfb could be "
                             "started): the Show and Saver rows are skipped\n");
}

// A black window of the row's screen size on a screen of the row's depth, mapped and attached to the
// X backend; 0 with the reason in state when the display has no such screen.
static Window openBenchWindow(benchmark::State& state, const ScreenRow& row)
{
    if (!benchDisplay) {
        state.SkipWithError("no X display");
        return 0;
    }
    const int wantedDepth = row.depth32 ? 24 : 16;
    int screen = -1;
    for (int s = 0; s < ScreenCount(benchDisplay) && screen < 0; s++) {
        if (DefaultDepth(benchDisplay, s) == wantedDepth && DisplayWidth(benchDisplay, s) >= row.screenWidth
            && DisplayHeight(benchDisplay, s) >= row.screenHeight)
            screen = s;
    }
    if (screen < 0) {
        state.SkipWithError("the display has no screen of this depth and size");
        return 0;
    }
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(benchDisplay, screen);
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(benchDisplay, RootWindow(benchDisplay, screen), 0, 0,
                                        static_cast<unsigned>(row.screenWidth), static_cast<unsigned>(row.screenHeight),
                                        0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask,
                                        &attributes);
    XMapRaised(benchDisplay, window);
    XEvent event;
    do
        XNextEvent(benchDisplay, &event);
    while (event.type != MapNotify || event.xmap.window != window);
    std::string error;
    const int bits = presentAttach(benchDisplay, window, error);
    if (bits != (row.depth32 ? 32 : 16)) {
        state.SkipWithError(error.empty() ? "the window's visual does not fit the row's depth" : error.c_str());
        XDestroyWindow(benchDisplay, window);
        return 0;
    }
    return window;
}

static void closeBenchWindow(Window window)
{
    presentDetach();
    XDestroyWindow(benchDisplay, window);
    XSync(benchDisplay, False);
}

// The yardstick of showing: one plain copy of the frame's bytes, which any way of putting a frame
// from the engine's buffer onto the screen makes at least once.
static void BM_CopyFloor(benchmark::State& state)
{
    const ScreenRow row = screenRow(state);
    const size_t bytes = static_cast<size_t>(row.areaWidth) * row.areaHeight * (row.depth32 ? 4 : 2);
    std::vector<char> from(bytes, 1), to(bytes, 0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    reportFrame(state, start, static_cast<double>(state.iterations()));
}

// The backend's share: what the render loop hands the X backend for every frame (upload, blit,
// flip), until the server has put the frame on the window. Each frame of the morph is drawn first,
// as the render loop draws it, so the frame buffer is where the loop leaves it; show_us counts only
// the showing, frame_us both.
static void BM_Show(benchmark::State& state)
{
    const ScreenRow row = screenRow(state);
    const Window window = openBenchWindow(state, row);
    if (!window)
        return;
    const std::vector<IfsFigure> figures = morphFigures();
    PlotFrame frame = openBenchFrame(row.areaWidth, row.areaHeight, row.depth32);
    const int32_t bytes = drawArea.pixelCount * (row.depth32 ? 4 : 2);
    void* bitmap = presentMakeBitmap(row.areaWidth, row.areaHeight, row.depth32 ? 32 : 16, frame.pixels);
    size_t shown = 0;
    double showSeconds = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        drawFigure(figures[shown], frame, true);
        const auto showStart = std::chrono::steady_clock::now();
        presentUpload(bitmap, bytes, frame.pixels);
        presentBlit(bitmap, row.left, row.top, row.areaWidth, row.areaHeight);
        presentFlip();
        XSync(benchDisplay, False);
        showSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - showStart).count();
        shown = (shown + 1) % figures.size();
    }
    reportFrame(state, start, static_cast<double>(state.iterations()));
    state.counters["show_us"] = showSeconds / static_cast<double>(state.iterations()) * 1e6;
    state.counters["shm"] = presentSharedMemory() ? 1 : 0;
    presentFreeBitmap(bitmap);
    closeBenchFrame(frame);
    closeBenchWindow(window);
}

// The frame-rate overlay's share of a flip: each iteration flips a frame already shown twice, once
// with the overlay (its box copied over the corner; painted again once a second) and once without,
// each until the server is done. overlay_us is the difference, flip_us and plain_us the two flips.
// The box is the same on every screen, and so is its cost.
static void BM_Overlay(benchmark::State& state)
{
    const ScreenRow row = screenRow(state);
    const Window window = openBenchWindow(state, row);
    if (!window)
        return;
    presentScale(shownScreen(row.screenWidth, row.screenHeight, 1));
    fpsAttach(benchDisplay, window);
    void (*const overlay)(int64_t, int64_t) = presentOnFlip;
    double withSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state) {
        const auto withStart = std::chrono::steady_clock::now();
        presentFlip();
        XSync(benchDisplay, False);
        const auto plainStart = std::chrono::steady_clock::now();
        presentOnFlip = nullptr;
        presentFlip();
        XSync(benchDisplay, False);
        presentOnFlip = overlay;
        const auto end = std::chrono::steady_clock::now();
        withSeconds += std::chrono::duration<double>(plainStart - withStart).count();
        plainSeconds += std::chrono::duration<double>(end - plainStart).count();
    }
    const double perIteration = 1e6 / static_cast<double>(state.iterations());
    state.counters["flip_us"] = withSeconds * perIteration;
    state.counters["plain_us"] = plainSeconds * perIteration;
    state.counters["overlay_us"] = (withSeconds - plainSeconds) * perIteration;
    fpsDetach();
    closeBenchWindow(window);
}

// Both together as the saver has them: the real render loop on the window, with no pacing delay,
// averaged over an animation in which every deformed shape is shown twice.
static void BM_Saver(benchmark::State& state)
{
    const ScreenRow row = screenRow(state);
    const Window window = openBenchWindow(state, row);
    if (!window)
        return;
    const int64_t benchFrames = 600;
    const RunSetup run = benchAnimation(row.screenWidth, row.screenHeight, row.depth32,
                                        static_cast<int>(state.range(2)), benchFrames);
    presentDelay = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        setUpRun(run);
        renderThreadMain(nullptr);
        XSync(benchDisplay, False);
    }
    reportFrame(state, start, static_cast<double>(benchFrames) * state.iterations());
    endBenchAnimation();
    closeBenchWindow(window);
}

// The saver at a pixel size: the real render loop on a window of the row's screen, its frames drawn
// for the screen the size makes and shown as blocks. Its yardstick is BM_Saver on that smaller
// screen at size 1: what is left over is the block fill and the larger puts.
static void BM_SaverScaled(benchmark::State& state)
{
    const ScreenRow row = screenRow(state);
    const Window window = openBenchWindow(state, row);
    if (!window)
        return;
    const ShownScreen shown = shownScreen(row.screenWidth, row.screenHeight, static_cast<int>(state.range(4)));
    presentScale(shown);
    const int64_t benchFrames = 600;
    const RunSetup run = benchAnimation(shown.frameWidth, shown.frameHeight, row.depth32,
                                        static_cast<int>(state.range(2)), benchFrames);
    presentDelay = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        setUpRun(run);
        renderThreadMain(nullptr);
        XSync(benchDisplay, False);
    }
    reportFrame(state, start, static_cast<double>(benchFrames) * state.iterations());
    endBenchAnimation();
    presentScale(shownScreen(row.screenWidth, row.screenHeight, 1));
    closeBenchWindow(window);
}

// The 4K screen at pixel size 2, both depths, zoom 80 and 100.
static void scaledSizes(benchmark::internal::Benchmark* bench)
{
    for (const int depth : {32, 16}) {
        for (const int zoom : {80, 100})
            bench->Args({3840, 2160, zoom, depth, 2});
    }
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
}

BENCHMARK(BM_Draw)->Apply(screenSizes);
BENCHMARK(BM_CopyFloor)->Apply(screenSizes);
BENCHMARK(BM_Show)->Apply(screenSizes);
BENCHMARK(BM_Overlay)->Apply(screenSizes);
BENCHMARK(BM_Saver)->Apply(screenSizes)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaverScaled)->Apply(scaledSizes);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    openBenchDisplay();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (benchDisplay)
        XCloseDisplay(benchDisplay);
    stopProcess(xvfbProcess);
    return 0;
}
