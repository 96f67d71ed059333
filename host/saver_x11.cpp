// The saver on an X display: its two connections, the error handlers, the window, and the event
// pump. The render loop runs on a thread of its own with a connection of its own, as the Windows
// build runs it; this thread reads the window's events and stops the loop on them, and sets it up
// again whenever the window's size changes.
#include "host/saver_x11.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "display/present_x11.h"
#include "display/video_x11.h"
#include "display/xconn_x11.h"
#include "engine/render.h"
#include "host/fps_x11.h"
#include "host/saver_linux.h"
#include "host/window_x11.h"
#include "resources/product.h"
#include "settings/pixelsize.h"

// How the run ends, written by whichever thread meets it.
static std::atomic<bool> displayFailed{false};           // an X error ended the run
static std::atomic<bool> windowGone{false};              // a request met the window already destroyed
static std::atomic_flag lostReported = ATOMIC_FLAG_INIT; // the lost connection has been reported
static Display* renderDisplay = nullptr;                 // the render thread's connection
const char* x11InsteadOf = nullptr;                      // the Wayland compositor not reached before X

// Any X error outside a trap ends the run after the frame in progress, with one line and status 1;
// requests that meet the window already destroyed end it as a close does. It runs on the thread
// whose connection got the error.
static int reportXError(Display* display, XErrorEvent* event)
{
    if (windowGoneError(*event)) {
        windowGone.store(true);
        saverStop();
        return 0;
    }
    if (!displayFailed.exchange(true)) {
        char text[128];
        XGetErrorText(display, event->error_code, text, sizeof text);
        std::fprintf(stderr, TALUVEX_PROGRAM ": X error: %s (request %d)\n", text, event->request_code);
    }
    saverStop();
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

// Runs the render loop once on its thread, reading the window's events here until it returns; the
// events that end the run stop it. False when no thread could be started.
static bool renderUntilDone()
{
    if (!saverStartRender())
        return false;
    bool done = false;
    while (!done) {
        while (XPending(saverDisplay) > 0) {
            XEvent event;
            XNextEvent(saverDisplay, &event);
            windowHandleEvent(event);
        }
        if ((windowInputEnded || windowSizeChanged) && keepRunning.load(std::memory_order_relaxed))
            saverStop();
        done = xconnWait(saverDisplay, saverDoneFd(), -1);
    }
    saverJoinRender();
    return true;
}

static int fail(int status, const char* what, const std::string& detail)
{
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s%s\n", what, detail.c_str());
    return status;
}

// The window's size now, as the loop is set up for it from here.
static bool sizeNow(int& width, int& height)
{
    windowSizeChanged = false;
    return windowSize(width, height);
}

static bool resized()
{
    return windowSizeChanged;
}

static bool runEnded()
{
    return windowInputEnded || windowGone || displayFailed;
}

int runSaverX11(const SaverOptions& options, uint32_t daemonWindow, int32_t pixelSize)
{
    const char* displayName = options.display.empty() ? nullptr : options.display.c_str();
    saverDisplay = xconnOpen(displayName);
    if (saverDisplay)
        renderDisplay = xconnOpen(DisplayString(saverDisplay));
    if (!renderDisplay) {
        const char* display = XDisplayName(displayName);
        const std::string tried =
            x11InsteadOf ? std::string(" nor connect to the Wayland compositor ") + x11InsteadOf : std::string();
        return fail(1, "cannot open the X display ", (*display ? display : "(DISPLAY is not set)") + tried);
    }
    XSetIOErrorHandler(reportLostDisplay);
    xconnReportErrors(reportXError);

    presentUse(x11Present);
    videoUse(x11Video);
    std::string error;
    int status = 0;
    if (!windowOpen(options, daemonWindow, error)) {
        status = fail(1, "", error);
    } else {
        const int bitsPerPixel = presentAttach(renderDisplay, saverWindow, error);
        if (!bitsPerPixel) {
            status = fail(1, "", error);
        } else {
            if (options.showFrameRate)
                fpsAttach(renderDisplay, saverWindow);
            // Xft.dpi is the desktop's own say; the monitor's size stands in where it has none.
            const double xftDpi = xconnDotsPerInch(saverDisplay);
            const int size = pixelSizeInEffect(pixelSize, pixelSizeOfDpi(xftDpi > 0.0 ? xftDpi : windowDotsPerInch()));
            const SaverWindow run = {sizeNow, renderUntilDone, resized, runEnded,
                                     options.showFrameRate ? fpsDrawOverlay : nullptr};
            if (!saverRunOnWindow(run, bitsPerPixel, size, options))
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
