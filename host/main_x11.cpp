// The native saver's process entry on X: the command line, the settings' three layers, the signals,
// the display, and the render loop, set up again whenever the window's size changes.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "display/present_x11.h"
#include "display/video.h"
#include "engine/clock.h"
#include "engine/render.h"
#include "host/options.h"
#include "host/window_x11.h"
#include "resources/product.h"
#include "settings/keyfile.h"
#include "settings/settings.h"

static bool displayFailed = false; // an X error ended the run

static void stopOnSignal(int)
{
    stopSignalled = 1;
    keepRunning.store(false, std::memory_order_relaxed);
}

// Any X error outside a trap ends the run after the frame in progress, with one line and status 1;
// requests that meet the window already destroyed end it as a close does.
static int reportXError(Display* display, XErrorEvent* event)
{
    if (windowGoneError(*event))
        return 0;
    if (!displayFailed) {
        char text[128];
        XGetErrorText(display, event->error_code, text, sizeof text);
        std::fprintf(stderr, TALUVEX_PROGRAM ": X error: %s (request %d)\n", text, event->request_code);
    }
    displayFailed = true;
    windowInputEnded = true;
    keepRunning.store(false, std::memory_order_relaxed);
    return 0;
}

// Xlib cannot go on once the connection is lost: one line and out. The shared-memory segments are
// already marked for removal, so the end of the process frees them.
static int reportLostDisplay(Display*)
{
    static const char message[] = TALUVEX_PROGRAM ": lost the connection to the X display\n";
    ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    (void)written;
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
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

static int fail(int status, const char* what, const std::string& detail)
{
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s%s\n", what, detail.c_str());
    return status;
}

// Runs the render loop on the window until input, a close, a signal, the frame budget or an error
// ends it; a change of the window's size sets the loop up again at the new size. The budget counts
// the frames shown in all, and the simulated clock goes on from the whole second it had reached, so
// a resize neither lengthens a recording nor plays its opening again.
static void runOnWindow(int bitsPerPixel, const SaverOptions& options)
{
    int64_t shown = 0;
    while (true) {
        windowSizeChanged = false;
        int width = 0, height = 0;
        if (!windowSize(width, height))
            return;
        videoMode = {static_cast<int16_t>(width < INT16_MAX ? width : INT16_MAX),
                     static_cast<int16_t>(height < INT16_MAX ? height : INT16_MAX),
                     static_cast<int16_t>(bitsPerPixel)};
        frameLimit = options.frames > 0 ? options.frames - shown : 0;
        if (options.simulatedRate > 0)
            simulatedStart = options.startTime + shown / options.simulatedRate;
        keepRunning.store(true, std::memory_order_relaxed);
        if (stopSignalled || windowInputEnded)
            keepRunning.store(false, std::memory_order_relaxed);
        renderThreadMain(nullptr);
        shown += framesShown;
        const bool budgetSpent = options.frames > 0 && shown >= options.frames;
        if (!windowSizeChanged || windowInputEnded || stopSignalled || displayFailed || budgetSpent)
            return;
    }
}

int main(int argc, char** argv)
{
    SaverOptions options;
    std::string error;
    if (!parseSaverOptions(argc, argv, options, error))
        return fail(2, "", error);
    if (options.help) {
        std::fputs(saverUsage().c_str(), stdout);
        return 0;
    }
    uint32_t daemonWindow = 0;
    const char* named = std::getenv("XSCREENSAVER_WINDOW");
    const bool daemonMayName = options.placement == PlacementRoot || options.placement == PlacementFullScreen;
    if (daemonMayName && named && *named && !parseWindowId(named, daemonWindow))
        return fail(2, "XSCREENSAVER_WINDOW holds no window id: ", named);

    const std::string path = keyFilePath();
    if (options.save && !keyFileLoadable(path.c_str(), error))
        return fail(1, "cannot save the settings: ", error);
    loadKeyFile(path.c_str(), saverSettings, stderr);
    applySettingOptions(options, saverSettings);
    if (options.save) {
        if (!saveKeyFile(path.c_str(), saverSettings, error))
            return fail(1, "cannot save the settings: ", error);
        return 0;
    }

    setRunPriority(saverSettings.priorityThread);
    catchStopSignals();
    saverDisplay = XOpenDisplay(nullptr);
    if (!saverDisplay) {
        const char* display = std::getenv("DISPLAY");
        return fail(1, "cannot open the X display ", display ? display : "(DISPLAY is not set)");
    }
    XSetIOErrorHandler(reportLostDisplay);
    XSetErrorHandler(reportXError);

    int status = 0;
    if (!windowOpen(options, daemonWindow, error)) {
        status = fail(1, "", error);
    } else {
        const int bitsPerPixel = presentAttach(saverDisplay, saverWindow, error);
        if (!bitsPerPixel) {
            status = fail(1, "", error);
        } else {
            presentOnEvent = windowHandleEvent;
            presentDelay = options.delay;
            simulatedRate = options.simulatedRate;
            runOnWindow(bitsPerPixel, options);
            presentDetach();
        }
        windowClose();
    }
    XCloseDisplay(saverDisplay);
    return displayFailed ? 1 : status;
}
