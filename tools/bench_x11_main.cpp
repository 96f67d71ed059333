// taluvex-bench-x11: which part of a frame on X is drawing and which is showing. At full-HD and 4K
// screens, with the drawing area at zoom 80 and 100, it times the engine's fresh frame, the X
// backend's showing of a frame of a morph (the changed pixels sent, the server done) at quality 40
// and 300 beside its drawing and beside the bytes that truly changed, a plain copy of the frame's
// bytes, the frame-rate overlay's share of a flip, and the real render loop on the window, at pixel
// size 1 and, on the 4K screen, 2; and the saver paced as a user has it beside its floor, the
// writes, wake-ups and chain its pictures cannot do without, measured in the same run.
// It uses the display $DISPLAY names, or starts an Xvfb of its own with a 24-bit and a 16-bit screen.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/bands.h"
#include "display/memory.h"
#include "display/monotonic_posix.h"
#include "display/pacing.h"
#include "display/present.h"
#include "display/present_x11.h"
#include "display/xconn_x11.h"
#include "engine/frame.h"
#include "engine/render.h"
#include "host/fps_x11.h"
#include "settings/pixelsize.h"
#include "settings/settings.h"
#include "tools/bench_screens.h"
#include "tools/bench_shared.h"

// The display the showing rows use, and the Xvfb this program started for it, if any.
static Display* benchDisplay = nullptr; // null when there is none: the rows that need it are skipped
static pid_t xvfbProcess = 0;           // the Xvfb started here, ended at exit

// The frames of the paced rows, after the warm start of each run.
constexpr int64_t kSaverFrames = 1200;

// One step of a run of the render loop as the recording display saw it, in the loop's order: a
// frame shown, with the elements of the drawing area whose value it changed, or a pacing wait.
struct FloorStep {
    int64_t shownBefore; // the frames shown before the step
    bool wait;           // a pacing wait; else a frame
    bool drawn;          // a frame the engine drew, not one that shows the picture again
    int quietFrames;     // a wait's frames that show the picture again, waited out in it
    size_t first, count; // a frame's changed elements: its entries of floorElements and floorValues
    int64_t lit;         // a frame's elements that are not black
};

// A bitmap of the recording display: what it holds, element by element, how many of them are not
// black, and the engine's serial of that.
struct RecordedBitmap {
    std::vector<uint32_t> held;
    int pixelBytes;
    int64_t lit;
    uint64_t serial;
};

// The floor of a paced row measured in this run: the seconds of floor a frame shown, the least of
// the row's repetitions (the least disturbed, as the chain's floor takes its best batch), which the
// saver's row of the same arguments is put over.
struct FloorMeasure {
    std::vector<int64_t> arguments;
    double seconds;
};

// The saver's pictures as the recording display took them from the render loop, and the floors
// measured from them.
static std::vector<FloorStep> floorSteps;       // the run's steps
static std::vector<uint32_t> floorElements;     // each frame's changed elements, in the order of their addresses
static std::vector<uint32_t> floorValues;       // the value of each in its frame
static std::vector<FloorMeasure> floorMeasures; // the floors so far, one a row's arguments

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

// What the choice between points and puts weighs, on both sides: each iteration draws kChoicePoints
// points scattered over the drawing area in kChoiceGroups values (placed from their elements and
// sent as the X backend sends them), then copies kChoiceRows rows of the frame into the shared image
// of the area and puts them (as a put after points frames does), the next rows at the next
// iteration so that they come cold as a figure's bands do, then makes a bare round trip; each until
// the server is done. The round trip's cost is taken off both. saver_ns_point and server_ns_point
// are a point's processor time in this program and in the Xvfb, saver_ns_pixel and server_ns_pixel
// a put pixel's; point_pixels is what one point costs both together in put pixels (the backend's
// kPointCost), server_point_pixels the same for the server alone.
static void BM_PointOrPut(benchmark::State& state)
{
    constexpr int32_t kChoicePoints = 16000;
    constexpr int kChoiceGroups = 64;
    constexpr int kChoiceRows = 256;
    const ScreenRow row = screenRow(state);
    const Window window = openBenchWindow(state, row);
    if (!window)
        return;
    if (!xvfbProcess || !XShmQueryExtension(benchDisplay)) {
        state.SkipWithError("needs the Xvfb started here, with shared memory");
        closeBenchWindow(window);
        return;
    }
    const int width = row.areaWidth, height = row.areaHeight, rows = std::min(kChoiceRows, row.areaHeight);
    XWindowAttributes attributes;
    XGetWindowAttributes(benchDisplay, window, &attributes);
    XShmSegmentInfo segment = {};
    XImage* image = XShmCreateImage(benchDisplay, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                    nullptr, &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    segment.shmid =
        image ? shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600) : -1;
    void* const address = segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (address == reinterpret_cast<void*>(-1)) {
        if (segment.shmid >= 0)
            shmctl(segment.shmid, IPC_RMID, nullptr);
        if (image)
            XDestroyImage(image);
        state.SkipWithError("no shared image of the area");
        closeBenchWindow(window);
        return;
    }
    segment.shmaddr = image->data = static_cast<char*>(address);
    segment.readOnly = True;
    XShmAttach(benchDisplay, &segment);
    XSync(benchDisplay, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    const GC context = XCreateGC(benchDisplay, window, 0, nullptr);
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height, 0x00406080);
    int top = 0;
    std::vector<int32_t> elements(kChoicePoints);
    uint32_t seed = 12345;
    for (int32_t& element : elements) {
        seed = seed * 1664525u + 1013904223u;
        element =
            static_cast<int32_t>((static_cast<uint64_t>(seed)
                                  * (static_cast<uint64_t>(row.areaWidth) * static_cast<uint64_t>(row.areaHeight)))
                                 >> 32);
    }
    std::vector<XPoint> placed(kChoicePoints);
    const uint64_t reciprocal = rowReciprocal(row.areaWidth);
    double saverPoints = 0, serverPoints = 0, saverPuts = 0, serverPuts = 0, saverSync = 0, serverSync = 0;
    for (auto _ : state) {
        double saver = threadSeconds(), server = serverSeconds();
        for (int32_t i = 0; i < kChoicePoints; i++) {
            const int r = rowOfElement(elements[i], reciprocal);
            placed[i] = {static_cast<short>(elements[i] - r * row.areaWidth + row.left),
                         static_cast<short>(r + row.top)};
        }
        for (int g = 0; g < kChoiceGroups; g++) {
            const int32_t first = kChoicePoints / kChoiceGroups * g;
            XSetForeground(benchDisplay, context, 0x010101u * static_cast<unsigned>(g));
            XDrawPoints(benchDisplay, window, context, placed.data() + first, kChoicePoints / kChoiceGroups,
                        CoordModeOrigin);
        }
        XSync(benchDisplay, False);
        saverPoints += threadSeconds() - saver;
        serverPoints += serverSeconds() - server;
        saver = threadSeconds();
        server = serverSeconds();
        top = top + 2 * rows <= height ? top + rows : 0;
        for (int r = top; r < top + rows; r++)
            std::memcpy(image->data + static_cast<size_t>(r) * image->bytes_per_line,
                        frame.data() + static_cast<size_t>(r) * width, static_cast<size_t>(width) * 4);
        XShmPutImage(benchDisplay, window, context, image, 0, top, row.left, row.top + top,
                     static_cast<unsigned>(width), static_cast<unsigned>(rows), False);
        XSync(benchDisplay, False);
        saverPuts += threadSeconds() - saver;
        serverPuts += serverSeconds() - server;
        saver = threadSeconds();
        server = serverSeconds();
        XSync(benchDisplay, False);
        saverSync += threadSeconds() - saver;
        serverSync += serverSeconds() - server;
    }
    const double points = static_cast<double>(kChoicePoints) * static_cast<double>(state.iterations());
    const double pixels = static_cast<double>(width) * rows * static_cast<double>(state.iterations());
    const double saverPoint = (saverPoints - saverSync) / points, serverPoint = (serverPoints - serverSync) / points;
    const double saverPixel = (saverPuts - saverSync) / pixels, serverPixel = (serverPuts - serverSync) / pixels;
    state.counters["saver_ns_point"] = saverPoint * 1e9;
    state.counters["server_ns_point"] = serverPoint * 1e9;
    state.counters["saver_ns_pixel"] = saverPixel * 1e9;
    state.counters["server_ns_pixel"] = serverPixel * 1e9;
    state.counters["point_pixels"] = (saverPoint + serverPoint) / (saverPixel + serverPixel);
    state.counters["server_point_pixels"] = serverPoint / serverPixel;
    XFreeGC(benchDisplay, context);
    XShmDetach(benchDisplay, &segment);
    XSync(benchDisplay, False);
    shmdt(segment.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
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

// The recording display: the render loop's frames taken into a copy of each bitmap, the elements
// whose value each frame changed listed, and every frame and wait kept as a step. It reads only the
// engine's record of each frame (a frame it cannot follow is compared whole), whatever the X
// backend makes of it, and it waits for nothing: the quiet frames come due at once.
static uint32_t elementValue(const void* pixels, int pixelBytes, size_t element)
{
    return pixelBytes == 4 ? static_cast<const uint32_t*>(pixels)[element]
                           : static_cast<const uint16_t*>(pixels)[element];
}

static void recordSetUp(const PresentSetup&)
{
}

static void* recordMakeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    const size_t elements = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
    auto* bitmap = new RecordedBitmap{std::vector<uint32_t>(elements, 0), bitsPerPixel == 32 ? 4 : 2, 0, 0};
    for (size_t e = 0; initialBits && e < elements; e++) {
        bitmap->held[e] = elementValue(initialBits, bitmap->pixelBytes, e);
        bitmap->lit += bitmap->held[e] != 0;
    }
    return bitmap;
}

// An element whose value differs from the bitmap's is listed and taken; one listed again is then equal.
static void takeElement(RecordedBitmap& bitmap, const void* pixels, size_t element)
{
    const uint32_t value = elementValue(pixels, bitmap.pixelBytes, element);
    if (value != bitmap.held[element]) {
        bitmap.lit += (value != 0) - (bitmap.held[element] != 0);
        bitmap.held[element] = value;
        floorElements.push_back(static_cast<uint32_t>(element));
    }
}

static void takeListed(RecordedBitmap& bitmap, const void* pixels, const int32_t* listed, int32_t count,
                       size_t elements)
{
    for (int32_t i = 0; listed && i < count; i++) {
        if (listed[i] >= 0 && static_cast<size_t>(listed[i]) < elements)
            takeElement(bitmap, pixels, static_cast<size_t>(listed[i]));
    }
}

static void recordUpload(void* handle, const PresentFrame& frame)
{
    RecordedBitmap& bitmap = *static_cast<RecordedBitmap*>(handle);
    const FrameChange change = presentChangeSince(frame, bitmap.serial);
    FloorStep step = {framesShown, false, change != FrameUnchanged, 0, floorElements.size(), 0, 0};
    const size_t taken = frame.byteCount > 0 ? static_cast<size_t>(frame.byteCount) / bitmap.pixelBytes : 0;
    const size_t elements = std::min(bitmap.held.size(), taken);
    if (change == FrameListed) {
        takeListed(bitmap, frame.pixels, frame.cleared, frame.clearedCount, elements);
        takeListed(bitmap, frame.pixels, frame.stored, frame.storedCount, elements);
    } else if (change == FrameUnknown) {
        for (size_t e = 0; e < elements; e++)
            takeElement(bitmap, frame.pixels, e);
    }
    bitmap.serial = frame.serial;
    std::sort(floorElements.begin() + static_cast<std::ptrdiff_t>(step.first), floorElements.end());
    for (size_t i = step.first; i < floorElements.size(); i++)
        floorValues.push_back(bitmap.held[floorElements[i]]);
    step.count = floorElements.size() - step.first;
    step.lit = bitmap.lit;
    floorSteps.push_back(step);
}

static void recordBlit(void*, int, int, int, int)
{
}

static void recordNothing()
{
}

static void recordFreeBitmap(void* bitmap)
{
    delete static_cast<RecordedBitmap*>(bitmap);
}

static int recordSleep(int quietFrames)
{
    floorSteps.push_back({framesShown, true, false, quietFrames, 0, 0, 0});
    return quietFrames;
}

static const PresentBackend recordPresent = {recordSetUp, recordMakeBitmap, recordUpload,
                                             recordBlit,  recordNothing,    recordFreeBitmap,
                                             recordSleep, recordNothing,    nullptr};

// The paced run of the row's screen and settings on the recording display; the X backend in force again after.
static void recordPictures(const ShownScreen& shown, bool depth32, int64_t delay)
{
    floorSteps.clear();
    floorElements.clear();
    floorValues.clear();
    presentUse(recordPresent);
    presentSetUp({shown, delay, -1, nullptr});
    setUpRun(pacedRun({static_cast<int16_t>(shown.frameWidth), static_cast<int16_t>(shown.frameHeight),
                       static_cast<int16_t>(depth32 ? 32 : 16)},
                      kSaverFrames));
    renderThreadMain(nullptr);
    presentUse(x11Present);
}

// The server's copy of the screen: memory in pages of 4 KiB, which the kernel is told not to join
// into huge ones, every page touched; null when refused.
static void* smallPageAlloc(size_t bytes)
{
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return nullptr;
    madvise(memory, bytes, MADV_NOHUGEPAGE);
    std::memset(memory, 0, bytes);
    return memory;
}

// Where the drawing area's elements land on the screen: the first one's place, the step from one
// of its rows to the next, and the pixel size's blocks.
struct ScreenBlocks {
    size_t origin, rowStep, screenWidth, areaWidth;
    int size;
};

// A picture's changed elements written into the saver's frame buffer.
template <typename Pixel>
static void writeFrameBuffer(void* buffer, const uint32_t* elements, const uint32_t* values, size_t count)
{
    Pixel* pixels = static_cast<Pixel*>(buffer);
    for (size_t i = 0; i < count; i++)
        pixels[elements[i]] = static_cast<Pixel>(values[i]);
    benchmark::ClobberMemory();
}

// The same into the screen's copy, each a block of the pixel size at its place. The elements come
// in order, so the row of each is found by counting rows, not by dividing.
template <typename Pixel>
static void writeScreenBuffer(void* buffer, const ScreenBlocks& blocks, const uint32_t* elements,
                              const uint32_t* values, size_t count)
{
    Pixel* screen = static_cast<Pixel*>(buffer);
    size_t rowStart = 0, rowEnd = blocks.areaWidth, rowOrigin = blocks.origin;
    for (size_t i = 0; i < count; i++) {
        while (elements[i] >= rowEnd) {
            rowStart = rowEnd;
            rowEnd += blocks.areaWidth;
            rowOrigin += blocks.rowStep;
        }
        Pixel* block = screen + rowOrigin + (elements[i] - rowStart) * static_cast<size_t>(blocks.size);
        for (int y = 0; y < blocks.size; y++) {
            for (int x = 0; x < blocks.size; x++)
                block[static_cast<size_t>(y) * blocks.screenWidth + static_cast<size_t>(x)] =
                    static_cast<Pixel>(values[i]);
        }
    }
    benchmark::ClobberMemory();
}

// The floor's wait until a monotonic time, as the X backend's pacing waits, with no connection to
// watch and nothing to end it early.
static bool floorWaitUntil(int64_t until)
{
    for (int64_t left = until - monotonicMicroseconds(); left > 0; left = until - monotonicMicroseconds())
        xconnWait(nullptr, -1, left);
    return false;
}

// The cache lines of the frame buffer a picture's writes touch.
static int64_t touchedLines(const uint32_t* elements, size_t count, int pixelBytes)
{
    int64_t lines = 0;
    size_t last = SIZE_MAX;
    for (size_t i = 0; i < count; i++) {
        const size_t line = static_cast<size_t>(elements[i]) * static_cast<size_t>(pixelBytes) / 64;
        lines += line != last;
        last = line;
    }
    return lines;
}

// What the replays of a row cost, summed over them.
struct FloorCost {
    int64_t frames, pictures, waits, changed;
    double frameWrites, screenWrites, processor, wall;
};

// One replay of the recorded steps from begin at the pace of delay: the pacing waits as the saver's,
// and each new picture's writes into the two buffers.
template <typename Pixel>
static void replayPictures(size_t begin, int64_t delay, void* frameBuffer, void* screenBuffer,
                           const ScreenBlocks& blocks, FloorCost& cost)
{
    PaceClock clock = {monotonicMicroseconds, -1, 0, 0};
    const double processorStart = threadSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (size_t s = begin; s < floorSteps.size(); s++) {
        const FloorStep& step = floorSteps[s];
        if (step.wait) {
            paceFrame(clock, floorWaitUntil, delay, step.quietFrames, false);
            cost.waits++;
            continue;
        }
        cost.frames++;
        if (!step.drawn)
            continue;
        const uint32_t* elements = floorElements.data() + step.first;
        const uint32_t* values = floorValues.data() + step.first;
        const auto writeStart = std::chrono::steady_clock::now();
        writeFrameBuffer<Pixel>(frameBuffer, elements, values, step.count);
        const auto frameDone = std::chrono::steady_clock::now();
        writeScreenBuffer<Pixel>(screenBuffer, blocks, elements, values, step.count);
        const auto screenDone = std::chrono::steady_clock::now();
        cost.frameWrites += std::chrono::duration<double>(frameDone - writeStart).count();
        cost.screenWrites += std::chrono::duration<double>(screenDone - frameDone).count();
        cost.pictures++;
        cost.changed += static_cast<int64_t>(step.count);
    }
    cost.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.processor += threadSeconds() - processorStart;
}

// The recorded pictures from begin on: lit_px and lines, the pixels not black and the frame
// buffer's cache lines written, each a picture.
static void reportPictures(benchmark::State& state, size_t begin, int pixelBytes)
{
    int64_t pictures = 0, lit = 0, lines = 0;
    for (size_t s = begin; s < floorSteps.size(); s++) {
        const FloorStep& step = floorSteps[s];
        if (!step.wait && step.drawn) {
            pictures++;
            lit += step.lit;
            lines += touchedLines(floorElements.data() + step.first, step.count, pixelBytes);
        }
    }
    const double drawn = pictures > 0 ? static_cast<double>(pictures) : 1.0;
    state.counters["lit_px"] = static_cast<double>(lit) / drawn;
    state.counters["lines"] = static_cast<double>(lines) / drawn;
}

// The row's arguments, which a floor is kept under.
static std::vector<int64_t> rowArguments(const benchmark::State& state)
{
    return {state.range(0), state.range(1), state.range(2), state.range(3), state.range(4), state.range(5)};
}

static FloorMeasure* floorOfRow(const benchmark::State& state)
{
    const std::vector<int64_t> arguments = rowArguments(state);
    for (FloorMeasure& measure : floorMeasures) {
        if (measure.arguments == arguments)
            return &measure;
    }
    return nullptr;
}

// The floor of the saver paced as a user runs it, from its own pictures: the render loop's frames
// of BM_SaverPaced's row (the same animation, settings, clock and pace) recorded first, then, in the
// time of the run, only what a new picture must do: its changed pixels written into two buffers
// that have gone cold since the picture before, the saver's frame buffer (on huge pages, as the
// saver has it) and a copy of the screen on pages of 4 KiB standing for the server's (each pixel a
// block at a pixel size above 1), with the saver's pacing waits between, one wake-up a wait, and the
// chain's latency floor for the picture's points (BM_ChainFloor's floor a point, this run's).
// floor_us is all that a frame shown, floor_pct as a share of a core (paced rows); pictures_s the
// new pictures a second, changed_px the pixels a picture changes; saver_write_us and
// server_write_us the writes into each buffer a picture, chain_us the chain's, wake_us the
// processor time of a wait beside the writes (paced rows). BM_SaverPaced of the same arguments,
// next, is put over this row's floor_us.
static void BM_SaverFloor(benchmark::State& state)
{
    const ScreenRow row = screenRow(state);
    const ShownScreen shown = shownScreen(row.screenWidth, row.screenHeight, static_cast<int>(state.range(4)));
    const int64_t delay = state.range(5);
    const double chainPerPoint = floorSeconds() / benchPoints();
    saverSettings = SaverSettings();
    const double chainPicture = chainPerPoint * plotPointCount();
    recordPictures(shown, row.depth32, delay);
    const size_t screenBytes =
        static_cast<size_t>(shown.width) * shown.height * static_cast<size_t>(row.depth32 ? 4 : 2);
    void* frameBuffer = frameMemoryAlloc(static_cast<size_t>(frameBytes));
    void* screenBuffer = smallPageAlloc(screenBytes);
    size_t begin = 0;
    while (begin < floorSteps.size() && floorSteps[begin].shownBefore < kPacedWarmFrames)
        begin++;
    if (!frameBuffer || !screenBuffer || begin == floorSteps.size())
        state.SkipWithError("no room for the buffers, or no frames after the warm start");
    const size_t width = static_cast<size_t>(shown.width);
    const ScreenBlocks blocks = {(static_cast<size_t>(shown.top) + static_cast<size_t>(drawTop) * shown.size) * width
                                     + static_cast<size_t>(shown.left) + static_cast<size_t>(drawLeft) * shown.size,
                                 width * static_cast<size_t>(shown.size), width, static_cast<size_t>(drawArea.width),
                                 shown.size};
    FloorCost cost = {0, 0, 0, 0, 0.0, 0.0, 0.0, 0.0};
    for (auto _ : state) {
        if (row.depth32)
            replayPictures<uint32_t>(begin, delay, frameBuffer, screenBuffer, blocks, cost);
        else
            replayPictures<uint16_t>(begin, delay, frameBuffer, screenBuffer, blocks, cost);
    }
    if (cost.frames > 0) {
        const double floor = cost.processor + chainPicture * static_cast<double>(cost.pictures);
        const double frames = static_cast<double>(cost.frames);
        const double drawn = cost.pictures > 0 ? static_cast<double>(cost.pictures) : 1.0;
        state.counters["frame_us"] = cost.wall / frames * 1e6;
        state.counters["floor_us"] = floor / frames * 1e6;
        state.counters["pictures_s"] = static_cast<double>(cost.pictures) / cost.wall;
        state.counters["changed_px"] = static_cast<double>(cost.changed) / drawn;
        state.counters["saver_write_us"] = cost.frameWrites / drawn * 1e6;
        state.counters["server_write_us"] = cost.screenWrites / drawn * 1e6;
        state.counters["chain_us"] = chainPicture * 1e6;
        if (delay > 0 && cost.waits > 0) {
            state.counters["floor_pct"] = floor / cost.wall * 100.0;
            state.counters["wake_us"] =
                (cost.processor - cost.frameWrites - cost.screenWrites) / static_cast<double>(cost.waits) * 1e6;
        }
        reportPictures(state, begin, row.depth32 ? 4 : 2);
        FloorMeasure* measure = floorOfRow(state);
        if (!measure)
            floorMeasures.push_back({rowArguments(state), floor / frames});
        else if (floor / frames < measure->seconds)
            measure->seconds = floor / frames;
    }
    frameMemoryFree(frameBuffer);
    if (screenBuffer)
        munmap(screenBuffer, screenBytes);
    floorSteps = {};
    floorElements = {};
    floorValues = {};
    endBenchAnimation();
}

// The saver as a user runs it: the default settings on the window of the row's screen at a pixel
// size, paced by the delay in microseconds (the saver's default, or 0 for frames back to back),
// kSaverFrames after a warm start (measurePacedRuns). Per frame shown: frame_us the wall time,
// saver_us this program's processor time, server_us the Xvfb's; share_pct the two together as a
// share of one core; floor_us the floor of BM_SaverFloor's row of the same arguments in this run
// (the least of its repetitions), and x_floor the saver and server a frame over it; without that row
// in the run, neither.
static void BM_SaverPaced(benchmark::State& state)
{
    const ScreenRow row = screenRow(state);
    const Window window = openBenchWindow(state, row);
    if (!window)
        return;
    const ShownScreen shown = shownScreen(row.screenWidth, row.screenHeight, static_cast<int>(state.range(4)));
    presentSetUp({shown, state.range(5), -1, nullptr});
    saverSettings = SaverSettings();
    const VideoMode screen = {static_cast<int16_t>(shown.frameWidth), static_cast<int16_t>(shown.frameHeight),
                              static_cast<int16_t>(row.depth32 ? 32 : 16)};
    const LoopCost cost = measurePacedRuns(state, screen, kSaverFrames, serverSeconds, serverDone);
    const double frames = static_cast<double>(kSaverFrames) * static_cast<double>(state.iterations());
    const double server = cost.server > 0.0 ? cost.server : 0.0;
    if (const FloorMeasure* measure = floorOfRow(state)) {
        const double floorFrame = measure->seconds;
        state.counters["floor_us"] = floorFrame * 1e6;
        state.counters["x_floor"] = (cost.saver + server) / frames / floorFrame;
    } else {
        state.SetLabel("no BM_SaverFloor row of these arguments in this run");
    }
    endBenchAnimation();
    presentSetUp({shownScreen(row.screenWidth, row.screenHeight, 1), 0, -1, nullptr});
    closeBenchWindow(window);
}

// Full HD and 4K at 32 bits and the default zoom, and 4K at pixel size 2, each paced as the saver's
// default and back to back; each saver's row just after the floor's row of the same arguments, so
// that the two are measured seconds apart.
static void registerPacedRows()
{
    const std::vector<int64_t> screens[] = {{1920, 1080, 80, 32, 1}, {3840, 2160, 80, 32, 1}, {3840, 2160, 80, 32, 2}};
    for (const int64_t delay : {int64_t{16667}, int64_t{0}}) {
        for (std::vector<int64_t> arguments : screens) {
            arguments.push_back(delay);
            for (benchmark::internal::Benchmark* bench : {benchmark::RegisterBenchmark("BM_SaverFloor", BM_SaverFloor),
                                                          benchmark::RegisterBenchmark("BM_SaverPaced", BM_SaverPaced)})
                bench->Args(arguments)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
        }
    }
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
BENCHMARK(BM_PointOrPut)->Args({1920, 1080, 100, 32})->Args({3840, 2160, 100, 32})->UseRealTime();
BENCHMARK(BM_Saver)->Apply(screenSizes)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaverScaled)->Apply(scaledSizes);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    presentUse(x11Present);
    openBenchDisplay();
    registerPacedRows();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (benchDisplay)
        XCloseDisplay(benchDisplay);
    stopProcess(xvfbProcess);
    return 0;
}
