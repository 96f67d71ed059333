// taluvex-bench-x11: which part of a frame on X is drawing and which is showing. At full-HD and 4K
// screens, with the drawing area at zoom 80 and 100, it times the engine's fresh frame, the X
// backend's showing of a frame of a morph (the changed pixels sent, the server done) at quality 40
// and 300 beside its drawing and beside the bytes that truly changed, a plain copy of the frame's
// bytes, the frame-rate overlay's share of a flip, and the real render loop on the window, at pixel
// size 1 and, on the 4K screen, 2.
// It uses the display $DISPLAY names, or starts an Xvfb of its own with a 24-bit and a 16-bit screen.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <unistd.h>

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
#include "settings/settings.h"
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
    const Window window =
        XCreateWindow(benchDisplay, RootWindow(benchDisplay, screen), 0, 0, static_cast<unsigned>(row.screenWidth),
                      static_cast<unsigned>(row.screenHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWEventMask, &attributes);
    XMapRaised(benchDisplay, window);
    XEvent event;
    do
        XNextEvent(benchDisplay, &event);
    while (event.type != MapNotify || event.xmap.window != window);
    std::string error;
    const int bits = presentX11Attach(benchDisplay, window, error);
    if (bits != (row.depth32 ? 32 : 16)) {
        state.SkipWithError(error.empty() ? "the window's visual does not fit the row's depth" : error.c_str());
        XDestroyWindow(benchDisplay, window);
        return 0;
    }
    return window;
}

static void closeBenchWindow(Window window)
{
    presentX11Detach();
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

// The X server's processor time so far, in seconds, when it is the Xvfb started here; else -1.
static double serverSeconds()
{
    return xvfbProcess ? processSeconds(xvfbProcess) : -1.0;
}

// The bytes of the elements that differ between two frames: what truly changed on the screen. Runs
// of equal bytes are passed over a block at a time.
static int64_t changedBytes(const uint8_t* before, const uint8_t* now, size_t elements, int pixelBytes)
{
    constexpr size_t kBlock = 4096;
    const size_t bytes = elements * static_cast<size_t>(pixelBytes);
    int64_t changed = 0;
    for (size_t block = 0; block < bytes; block += kBlock) {
        const size_t end = block + kBlock < bytes ? block + kBlock : bytes;
        if (std::memcmp(before + block, now + block, end - block) == 0)
            continue;
        for (size_t i = block; i < end; i += static_cast<size_t>(pixelBytes))
            changed += std::memcmp(before + i, now + i, static_cast<size_t>(pixelBytes)) != 0;
    }
    return changed * pixelBytes;
}

// The backend's share: what the render loop hands the X backend for every frame (upload, blit,
// flip), until the server has put the frame on the window. Each frame of the morph is drawn first,
// as the render loop draws it, so the frame buffer and the engine's record of what changed are where
// the loop leaves them; every frame differs from the one before (a frame shown again costs nothing).
// draw_us is the drawing, show_us the showing until the server is done (its wall time, the server's
// work and the round trip included), x_draw the one over the other; show_cpu_us the processor time
// of the showing in this program, server_us the X server's processor time a frame when the Xvfb is
// this program's; sent_bytes what was handed to the server a frame, changed_bytes what truly changed
// on the screen, x_changed the one over the other.
static void BM_Show(benchmark::State& state)
{
    const ScreenRow row = screenRow(state);
    const Window window = openBenchWindow(state, row);
    if (!window)
        return;
    const std::vector<IfsFigure> figures = morphFigures();
    PlotFrame frame = openBenchFrame(row.areaWidth, row.areaHeight, row.depth32);
    saverSettings.quality.value = static_cast<int16_t>(state.range(4));
    const int pixelBytes = row.depth32 ? 4 : 2;
    const int32_t bytes = drawArea.pixelCount * pixelBytes;
    void* bitmap = presentMakeBitmap(row.areaWidth, row.areaHeight, row.depth32 ? 32 : 16, frame.pixels);
    std::vector<uint8_t> before(static_cast<size_t>(bytes), 0);
    size_t shown = 0;
    double drawSeconds = 0.0, showSeconds = 0.0, showProcessor = 0.0;
    int64_t sent = 0, changed = 0;
    // The first frames put the whole area; they are shown before the timing starts.
    for (int warm = 0; warm < 2; warm++) {
        drawFigure(figures[shown], frame, true);
        presentUpload(bitmap, frameRecord(frame.pixels, row.areaWidth, row.areaHeight, row.depth32 ? 32 : 16, bytes));
        presentBlit(bitmap, row.left, row.top, row.areaWidth, row.areaHeight);
        presentFlip();
        XSync(benchDisplay, False);
        shown = (shown + 1) % figures.size();
    }
    std::memcpy(before.data(), frame.pixels, before.size());
    const double serverStart = serverSeconds();
    for (auto _ : state) {
        const auto drawStart = std::chrono::steady_clock::now();
        drawFigure(figures[shown], frame, true);
        const auto showStart = std::chrono::steady_clock::now();
        const int64_t sentBefore = presentSentBytes;
        const double processorStart = threadSeconds();
        presentUpload(bitmap, frameRecord(frame.pixels, row.areaWidth, row.areaHeight, row.depth32 ? 32 : 16, bytes));
        presentBlit(bitmap, row.left, row.top, row.areaWidth, row.areaHeight);
        presentFlip();
        XSync(benchDisplay, False);
        showProcessor += threadSeconds() - processorStart;
        const auto showEnd = std::chrono::steady_clock::now();
        drawSeconds += std::chrono::duration<double>(showStart - drawStart).count();
        showSeconds += std::chrono::duration<double>(showEnd - showStart).count();
        sent += presentSentBytes - sentBefore;
        changed += changedBytes(before.data(), static_cast<const uint8_t*>(frame.pixels),
                                static_cast<size_t>(drawArea.pixelCount), pixelBytes);
        std::memcpy(before.data(), frame.pixels, before.size());
        shown = (shown + 1) % figures.size();
    }
    const double frames = static_cast<double>(state.iterations());
    const double serverEnd = serverSeconds();
    state.counters["draw_us"] = drawSeconds / frames * 1e6;
    state.counters["show_us"] = showSeconds / frames * 1e6;
    state.counters["x_draw"] = showSeconds / drawSeconds;
    state.counters["show_cpu_us"] = showProcessor / frames * 1e6;
    if (serverStart >= 0.0 && serverEnd >= 0.0)
        state.counters["server_us"] = (serverEnd - serverStart) / frames * 1e6;
    state.counters["sent_bytes"] = static_cast<double>(sent) / frames;
    state.counters["changed_bytes"] = static_cast<double>(changed) / frames;
    state.counters["x_changed"] = changed > 0 ? static_cast<double>(sent) / static_cast<double>(changed) : 0.0;
    state.counters["shm"] = presentSharedMemory() ? 1 : 0;
    presentFreeBitmap(bitmap);
    closeBenchFrame(frame);
    saverSettings = SaverSettings();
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
    const ShownScreen shown = shownScreen(row.screenWidth, row.screenHeight, 1);
    fpsAttach(benchDisplay, window);
    presentSetUp({shown, 0, -1, fpsDrawOverlay});
    double withSeconds = 0.0, plainSeconds = 0.0;
    for (auto _ : state) {
        const auto withStart = std::chrono::steady_clock::now();
        presentFlip();
        XSync(benchDisplay, False);
        const auto plainStart = std::chrono::steady_clock::now();
        presentSetUp({shown, 0, -1, nullptr});
        presentFlip();
        XSync(benchDisplay, False);
        presentSetUp({shown, 0, -1, fpsDrawOverlay});
        const auto end = std::chrono::steady_clock::now();
        withSeconds += std::chrono::duration<double>(plainStart - withStart).count();
        plainSeconds += std::chrono::duration<double>(end - plainStart).count();
    }
    const double perIteration = 1e6 / static_cast<double>(state.iterations());
    state.counters["flip_us"] = withSeconds * perIteration;
    state.counters["plain_us"] = plainSeconds * perIteration;
    state.counters["overlay_us"] = (withSeconds - plainSeconds) * perIteration;
    presentSetUp({shown, 0, -1, nullptr});
    fpsDetach();
    closeBenchWindow(window);
}

// The real render loop on a window of the row's screen at a pixel size, with no pacing delay,
// averaged over an animation in which every deformed shape is shown twice.
static void runSaver(benchmark::State& state, int pixelSize)
{
    const ScreenRow row = screenRow(state);
    const Window window = openBenchWindow(state, row);
    if (!window)
        return;
    const ShownScreen shown = shownScreen(row.screenWidth, row.screenHeight, pixelSize);
    presentSetUp({shown, 0, -1, nullptr});
    const int64_t benchFrames = 600;
    const RunSetup run =
        benchAnimation(shown.frameWidth, shown.frameHeight, row.depth32, static_cast<int>(state.range(2)), benchFrames);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        setUpRun(run);
        renderThreadMain(nullptr);
        XSync(benchDisplay, False);
    }
    reportFrame(state, start, static_cast<double>(benchFrames) * state.iterations());
    endBenchAnimation();
    presentSetUp({shownScreen(row.screenWidth, row.screenHeight, 1), 0, -1, nullptr});
    closeBenchWindow(window);
}

// Both together as the saver has them, at pixel size 1.
static void BM_Saver(benchmark::State& state)
{
    runSaver(state, 1);
}

// The saver at a pixel size: its frames drawn for the screen the size makes and shown as blocks.
// Its yardstick is BM_Saver on that smaller screen at size 1: what is left over is the block fill
// and the larger puts.
static void BM_SaverScaled(benchmark::State& state)
{
    runSaver(state, static_cast<int>(state.range(4)));
}

// A run's end waits for the X server's work on it.
static void serverDone()
{
    XSync(benchDisplay, False);
}

// The saver as a user runs it: the default settings on the window of the row's screen at a pixel
// size, paced by the delay in microseconds (the saver's default, or 0 for frames back to back),
// kSaverFrames after a warm start (measurePacedRuns). Per frame shown: frame_us
// the wall time, saver_us this program's processor time, server_us the Xvfb's; share_pct the two
// together as a share of one core; floor_us the latency floor of the chain for one frame's points,
// and x_floor the saver and server a frame over it.
static void BM_SaverPaced(benchmark::State& state)
{
    constexpr int64_t kSaverFrames = 1200;
    const ScreenRow row = screenRow(state);
    const Window window = openBenchWindow(state, row);
    if (!window)
        return;
    const ShownScreen shown = shownScreen(row.screenWidth, row.screenHeight, static_cast<int>(state.range(4)));
    presentSetUp({shown, state.range(5), -1, nullptr});
    const double floorPerPoint = floorSeconds() / benchPoints();
    saverSettings = SaverSettings();
    const double floorFrame = floorPerPoint * plotPointCount();
    const VideoMode screen = {static_cast<int16_t>(shown.frameWidth), static_cast<int16_t>(shown.frameHeight),
                              static_cast<int16_t>(row.depth32 ? 32 : 16)};
    const LoopCost cost = measurePacedRuns(state, screen, kSaverFrames, serverSeconds, serverDone);
    const double frames = static_cast<double>(kSaverFrames) * static_cast<double>(state.iterations());
    const double server = cost.server > 0.0 ? cost.server : 0.0;
    state.counters["floor_us"] = floorFrame * 1e6;
    state.counters["x_floor"] = (cost.saver + server) / frames / floorFrame;
    endBenchAnimation();
    presentSetUp({shownScreen(row.screenWidth, row.screenHeight, 1), 0, -1, nullptr});
    closeBenchWindow(window);
}

// Full HD and 4K at 32 bits and the default zoom, and 4K at pixel size 2, each paced as the saver's
// default and back to back.
static void pacedSizes(benchmark::internal::Benchmark* bench)
{
    for (const int64_t delay : {int64_t{16667}, int64_t{0}}) {
        bench->Args({1920, 1080, 80, 32, 1, delay});
        bench->Args({3840, 2160, 80, 32, 1, delay});
        bench->Args({3840, 2160, 80, 32, 2, delay});
    }
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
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
BENCHMARK(BM_Show)->Apply(showSizes);
BENCHMARK(BM_Overlay)->Apply(screenSizes);
BENCHMARK(BM_Saver)->Apply(screenSizes)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaverScaled)->Apply(scaledSizes);
BENCHMARK(BM_SaverPaced)->Apply(pacedSizes);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    presentUse(x11Present);
    openBenchDisplay();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (benchDisplay)
        XCloseDisplay(benchDisplay);
    stopProcess(xvfbProcess);
    return 0;
}
