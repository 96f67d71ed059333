// Owns the Linux saver's one run: the render thread with its two pipes, the stop signals, the loop
// that sets the render loop up again at each of the window's sizes, and the choice of the display,
// for X and Wayland alike. A display gives its hooks; the run, the budget and the clock are here.
#include "host/saver_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/present.h"
#include "engine/render.h"
#include "host/input.h"
#include "resources/product.h"

// The render thread and its two pipes (read end, write end), both ends non-blocking.
volatile sig_atomic_t stopSignalled = 0;                     // set by the signal handler
static const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP}; // the signals that end the run
static int stopPipe[2] = {-1, -1}; // written when the run is to end; the render loop's pacing watches it
static int donePipe[2] = {-1, -1}; // written by the render thread when its loop has returned
static pthread_t renderThread;     // the thread of the run in progress

static bool openPipe(int ends[2])
{
    return ends[0] >= 0 || pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0;
}

DisplayConnected saverRefused(const std::string& why)
{
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s\n", why.c_str());
    return DisplayFailed;
}

bool saverPrepare(std::string& why)
{
    if (openPipe(stopPipe) && openPipe(donePipe))
        return true;
    why = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
}

void saverStop()
{
    keepRunning.store(false, std::memory_order_relaxed);
    const char byte = 0;
    ssize_t written = write(stopPipe[1], &byte, 1);
    (void)written;
}

static void drainPipe(int readEnd)
{
    char bytes[64];
    while (read(readEnd, bytes, sizeof bytes) > 0) {
    }
}

int saverWakeFd()
{
    return stopPipe[0];
}

void saverClearWake()
{
    drainPipe(stopPipe[0]);
}

int saverDoneFd()
{
    return donePipe[0];
}

static void stopOnSignal(int)
{
    stopSignalled = 1;
    saverStop();
}

void saverCatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals)
        sigaction(signal, &action, nullptr);
}

// The render thread: the loop, then word to the host that it has returned.
static void* renderThreadStart(void*)
{
    renderThreadMain(nullptr);
    const char byte = 0;
    ssize_t written = write(donePipe[1], &byte, 1);
    (void)written;
    return nullptr;
}

// The stop signals are blocked on the render thread, so their handler runs on the host's.
bool saverStartRender()
{
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (int signal : kStopSignals)
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    const int started = pthread_create(&renderThread, nullptr, renderThreadStart, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started == 0;
}

void saverJoinRender()
{
    pthread_join(renderThread, nullptr);
    drainPipe(donePipe[0]);
}

static bool readable(int fd)
{
    pollfd watched = {fd, POLLIN, 0};
    return poll(&watched, 1, 0) > 0;
}

// Whether nothing more is to be drawn: a signal, or the display's own end.
static bool over(const SaverDisplay& display)
{
    return stopSignalled || display.ended();
}

// Runs the render loop once on its thread, pumping the display until it returns; the display's end,
// a new size or a signal stops it. False when no thread could be started.
static bool renderUntilDone(const SaverDisplay& display)
{
    if (!saverStartRender())
        return false;
    while (!readable(saverDoneFd())) {
        display.pump(saverDoneFd(), true);
        if ((over(display) || display.resized()) && keepRunning.load(std::memory_order_relaxed))
            saverStop();
    }
    saverJoinRender();
    return true;
}

// Input ends the run as a signal does, its pacing cut short.
int saverRun(const SaverDisplay& display, int32_t pixelSize, const SaverOptions& options)
{
    inputStops = saverStop;
    int status = 0;
    int64_t shown = 0;
    while (!over(display)) {
        int width = 0, height = 0, scalePixelSize = 1;
        const WindowKnown known = display.size(width, height, scalePixelSize);
        if (known == WindowGone)
            break;
        if (known == WindowWaiting) {
            display.pump(saverWakeFd(), false);
            continue;
        }
        const ShownScreen blocks = shownScreen(width, height, pixelSizeInEffect(pixelSize, scalePixelSize));
        presentSetUp({blocks, options.delay, saverWakeFd(), options.showFrameRate ? display.overlay : nullptr});
        const int bitsPerPixel = display.attach(blocks);
        const VideoMode screen = {static_cast<int16_t>(std::min(blocks.frameWidth, int{INT16_MAX})),
                                  static_cast<int16_t>(std::min(blocks.frameHeight, int{INT16_MAX})),
                                  static_cast<int16_t>(bitsPerPixel)};
        const int64_t start = options.simulatedRate > 0 ? options.startTime + shown / options.simulatedRate : 0;
        // Once the budget is spent, a new size gets one frame more, shown whole at that size.
        const int64_t budget = options.frames > 0 ? std::max<int64_t>(options.frames - shown, 1) : 0;
        setUpRun({screen, start, options.simulatedRate, budget});
        saverClearWake();
        if (over(display))
            saverStop();
        if (!renderUntilDone(display)) {
            std::fprintf(stderr, TALUVEX_PROGRAM ": cannot start the render thread\n");
            status = 1;
            break;
        }
        shown += framesShown;
        if (options.frames > 0 && shown >= options.frames) {
            if (!display.hold)
                break;
            while (!over(display) && !display.resized())
                display.hold();
        }
        if (!display.resized())
            break;
    }
    const int closed = display.close();
    return status ? status : closed;
}

int saverRunOn(const SaverDisplay* displays, int count, SaverPlatform wanted, bool automatic,
               const SaverOptions& options, uint32_t daemonWindow, int32_t pixelSize)
{
    std::string absentAll;
    for (int i = 0; i < count; i++) {
        if (displays[i].platform != wanted && absentAll.empty())
            continue;
        std::string absent;
        switch (displays[i].connect(options, daemonWindow, absent)) {
        case DisplayConnectedOk:
            return saverRun(displays[i], pixelSize, options);
        case DisplayFailed:
            return 1;
        case DisplayStopped:
            return 0;
        case DisplayAbsent:
            absentAll += (absentAll.empty() ? "cannot " : " nor ") + absent;
            break;
        }
        if (!automatic)
            break;
    }
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s\n", absentAll.empty() ? "no display to run on" : absentAll.c_str());
    return 1;
}
