// The native saver's process entry on X: the command line, the settings' three layers, the pixel
// size, the signals, the display, and the event pump. The render loop runs on a thread of its own with a connection of
// its own, as the Windows build runs it; this thread reads the window's events and stops the loop on
// them, and sets it up again whenever the window's size changes.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/present_x11.h"
#include "display/video.h"
#include "display/xconn_x11.h"
#include "engine/render.h"
#include "host/fps_x11.h"
#include "host/install.h"
#include "host/options.h"
#include "host/window_x11.h"
#include "resources/product.h"
#include "settings/keyfile.h"
#include "settings/pixelsize.h"
#include "settings/settings.h"

// How the run ends, written by whichever thread meets it.
static std::atomic<bool> displayFailed{false};               // an X error ended the run
static std::atomic<bool> windowGone{false};                  // a request met the window already destroyed
static std::atomic_flag lostReported = ATOMIC_FLAG_INIT;     // the lost connection has been reported
static const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP}; // the signals that end the run

// The render thread and its two pipes (read end, write end), both ends non-blocking.
static Display* renderDisplay = nullptr; // the render thread's connection
static int stopPipe[2] = {-1, -1};       // written when the run is to end; the render loop's sleep watches it
static int donePipe[2] = {-1, -1};       // written by the render thread when its loop has returned

// Ends the render loop after the frame in progress and cuts its sleep short; safe in a signal handler.
static void stopRender()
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

static void stopOnSignal(int)
{
    stopSignalled = 1;
    stopRender();
}

// Any X error outside a trap ends the run after the frame in progress, with one line and status 1;
// requests that meet the window already destroyed end it as a close does. It runs on the thread
// whose connection got the error.
static int reportXError(Display* display, XErrorEvent* event)
{
    if (windowGoneError(*event)) {
        windowGone.store(true);
        stopRender();
        return 0;
    }
    if (!displayFailed.exchange(true)) {
        char text[128];
        XGetErrorText(display, event->error_code, text, sizeof text);
        std::fprintf(stderr, TALUVEX_PROGRAM ": X error: %s (request %d)\n", text, event->request_code);
    }
    stopRender();
    return 0;
}

// Xlib cannot go on once a connection is lost: one line and out. The shared-memory segments are
// already marked for removal, so the end of the process frees them.
static int reportLostDisplay(Display*)
{
    static const char message[] = TALUVEX_PROGRAM ": lost the connection to the X display\n";
    if (!lostReported.test_and_set()) {
        ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
        (void)written;
    }
    _exit(1);
}

// The render loop runs priorityThread - 1 levels above normal, as far as the system allows: an
// ordinary user may lower the priority but not raise it, and a refused change leaves it as it is.
static void setRunPriority(int16_t priorityThread)
{
    const int levels = priorityThread - 1;
    if (levels < -2 || levels > 2)
        return;
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        setpriority(PRIO_PROCESS, 0, current - levels);
}

static void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals)
        sigaction(signal, &action, nullptr);
}

static bool openPipe(int ends[2])
{
    return pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0;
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

// Runs the render loop once on its thread, reading the window's events here until it returns; the
// events that end the run stop it. The stop signals are blocked on the render thread, so their
// handler runs here. False when no thread could be started.
static bool renderUntilDone()
{
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (int signal : kStopSignals)
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    pthread_t thread;
    const int started = pthread_create(&thread, nullptr, renderThreadStart, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (started != 0)
        return false;
    bool done = false;
    while (!done) {
        while (XPending(saverDisplay) > 0) {
            XEvent event;
            XNextEvent(saverDisplay, &event);
            windowHandleEvent(event);
        }
        if ((windowInputEnded || windowSizeChanged) && keepRunning.load(std::memory_order_relaxed))
            stopRender();
        done = xconnWait(saverDisplay, donePipe[0], -1);
    }
    pthread_join(thread, nullptr);
    drainPipe(donePipe[0]);
    return true;
}

static int fail(int status, const char* what, const std::string& detail)
{
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s%s\n", what, detail.c_str());
    return status;
}

// Runs the render loop on the window until input, a close, a signal, the frame budget or an error
// ends it; a change of the window's size sets the loop up again at the new size. The frames are
// drawn for the screen the pixel size makes of the window. The budget counts
// the frames shown in all, and the simulated clock goes on from the whole second it had reached, so
// a resize neither lengthens a recording nor plays its opening again. False when the render thread
// could not be started.
static bool runOnWindow(int bitsPerPixel, int pixelSize, const SaverOptions& options)
{
    int64_t shown = 0;
    while (true) {
        windowSizeChanged = false;
        int width = 0, height = 0;
        if (!windowSize(width, height))
            return true;
        const ShownScreen blocks = shownScreen(width, height, pixelSize);
        presentScale(blocks);
        const VideoMode screen = {static_cast<int16_t>(blocks.frameWidth < INT16_MAX ? blocks.frameWidth : INT16_MAX),
                                  static_cast<int16_t>(blocks.frameHeight < INT16_MAX ? blocks.frameHeight : INT16_MAX),
                                  static_cast<int16_t>(bitsPerPixel)};
        const int64_t start = options.simulatedRate > 0 ? options.startTime + shown / options.simulatedRate : 0;
        setUpRun({screen, start, options.simulatedRate, options.frames > 0 ? options.frames - shown : 0});
        drainPipe(stopPipe[0]);
        if (stopSignalled || windowInputEnded || windowGone || displayFailed)
            stopRender();
        if (!renderUntilDone())
            return false;
        shown += framesShown;
        const bool budgetSpent = options.frames > 0 && shown >= options.frames;
        if (!windowSizeChanged || windowInputEnded || windowGone || stopSignalled || displayFailed || budgetSpent)
            return true;
    }
}

int main(int argc, char** argv)
{
    SaverOptions options;
    std::string error;
    if (!parseSaverOptions(argc, argv, options, error))
        return fail(2, "", error);
    if (options.help || options.version) {
        std::fputs((options.help ? saverUsage() : saverVersion() + "\n").c_str(), stdout);
        return 0;
    }
    if (options.install || options.uninstall)
        return installCommand(options.install, stdout);
    uint32_t daemonWindow = 0;
    const char* named = std::getenv("XSCREENSAVER_WINDOW");
    const bool daemonMayName = options.placement == PlacementRoot || options.placement == PlacementFullScreen;
    if (daemonMayName && named && *named && !parseWindowId(named, daemonWindow))
        return fail(2, "XSCREENSAVER_WINDOW holds no window id: ", named);

    const std::string path = keyFilePath();
    // A save reads and writes the file under its lock, so two at once both land.
    if (options.save && !(lockKeyFile(path.c_str(), error) && keyFileLoadable(path.c_str(), error)))
        return fail(1, "cannot save the settings: ", error);
    int32_t pixelSize = kPixelSizeAutomatic;
    if (readsKeyFile(options, daemonWindow != 0))
        loadKeyFile(path.c_str(), saverSettings, stderr, &pixelSize);
    applySettingOptions(options, saverSettings);
    if (options.pixelSize >= 0)
        pixelSize = options.pixelSize;
    if (options.save) {
        if (!saveKeyFile(path.c_str(), saverSettings, error, &pixelSize))
            return fail(1, "cannot save the settings: ", error);
        return 0;
    }

    setRunPriority(saverSettings.priorityThread);
    if (!openPipe(stopPipe) || !openPipe(donePipe))
        return fail(1, "cannot make a pipe: ", std::strerror(errno));
    catchStopSignals();
    const char* displayName = options.display.empty() ? nullptr : options.display.c_str();
    saverDisplay = xconnOpen(displayName);
    if (saverDisplay)
        renderDisplay = xconnOpen(DisplayString(saverDisplay));
    if (!renderDisplay) {
        const char* display = XDisplayName(displayName);
        return fail(1, "cannot open the X display ", *display ? display : "(DISPLAY is not set)");
    }
    XSetIOErrorHandler(reportLostDisplay);
    xconnReportErrors(reportXError);

    int status = 0;
    if (!windowOpen(options, daemonWindow, error)) {
        status = fail(1, "", error);
    } else {
        const int bitsPerPixel = presentAttach(renderDisplay, saverWindow, error);
        if (!bitsPerPixel) {
            status = fail(1, "", error);
        } else {
            presentDelay = options.delay;
            presentWakeFd = stopPipe[0];
            if (options.showFrameRate)
                fpsAttach(renderDisplay, saverWindow);
            // Xft.dpi is the desktop's own say; the monitor's size stands in where it has none.
            const double xftDpi = xconnDotsPerInch(saverDisplay);
            const int size = pixelSizeInEffect(pixelSize, pixelSizeOfDpi(xftDpi > 0.0 ? xftDpi : windowDotsPerInch()));
            if (!runOnWindow(bitsPerPixel, size, options))
                status = fail(1, "cannot start the render thread", "");
            fpsDetach();
            presentDetach();
        }
        windowClose();
    }
    XCloseDisplay(renderDisplay);
    XCloseDisplay(saverDisplay);
    return displayFailed ? 1 : status;
}
