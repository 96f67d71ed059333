// The saver on an X display: its two connections, the error handlers, the window, and the event
// pump, as the hooks of the saver's one run. The render loop runs on a thread of its own with a
// connection of its own, as the Windows build runs it; this thread reads the window's events, which
// the run stops the loop on, and sets it up again whenever the window's size changes.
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
#include "host/input.h"
#include "host/saver_linux.h"
#include "host/window_x11.h"
#include "resources/product.h"
#include "settings/pixelsize.h"

// How the run ends, written by whichever thread meets it.
static std::atomic<bool> displayFailed{false};           // an X error ended the run
static std::atomic<bool> windowGone{false};              // a request met the window already destroyed
static std::atomic_flag lostReported = ATOMIC_FLAG_INIT; // the lost connection has been reported
static Display* renderDisplay = nullptr;                 // the render thread's connection
static int bitsPerPixel = 0;                             // the window's, as the render loop's frames take them
static int displayPixelSize = 1;                         // the pixel size the display's scale asks for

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

// The window's events that have come, each applied; the wait for them first where none has, until
// doneFd is readable.
static void x11Pump(int doneFd, bool)
{
    if (XPending(saverDisplay) == 0)
        xconnWait(saverDisplay, doneFd, -1);
    while (XPending(saverDisplay) > 0) {
        XEvent event;
        XNextEvent(saverDisplay, &event);
        windowHandleEvent(event);
    }
}

// The window's size now, as the loop is set up for it from here.
static WindowKnown x11Size(int& width, int& height, int& scalePixelSize)
{
    windowSizeChanged = false;
    scalePixelSize = displayPixelSize;
    return windowSize(width, height) ? WindowKnownSize : WindowGone;
}

static int x11Attach(const ShownScreen&)
{
    return bitsPerPixel;
}

static bool x11Resized()
{
    return windowSizeChanged;
}

static bool x11Ended()
{
    return inputEnded || windowGone || displayFailed;
}

static void x11CloseConnections()
{
    XCloseDisplay(renderDisplay);
    XCloseDisplay(saverDisplay);
    renderDisplay = saverDisplay = nullptr;
}

// Two connections, the saver's window on the first and the render loop's on the second; the pixel
// size of the display's scale taken once: Xft.dpi is the desktop's own say, and the monitor's size
// stands in where it has none.
static DisplayConnected x11Connect(const SaverOptions& options, uint32_t daemonWindow, std::string& absent)
{
    const char* displayName = options.display.empty() ? nullptr : options.display.c_str();
    saverDisplay = xconnOpen(displayName);
    if (saverDisplay)
        renderDisplay = xconnOpen(DisplayString(saverDisplay));
    if (!renderDisplay) {
        const char* display = XDisplayName(displayName);
        absent = std::string("open the X display ") + (*display ? display : "(DISPLAY is not set)");
        if (saverDisplay)
            XCloseDisplay(saverDisplay);
        saverDisplay = nullptr;
        return DisplayAbsent;
    }
    XSetIOErrorHandler(reportLostDisplay);
    xconnReportErrors(reportXError);
    presentUse(x11Present);
    videoUse(x11Video);
    std::string error;
    if (!windowOpen(options, daemonWindow, error)) {
        x11CloseConnections();
        return saverRefused(error);
    }
    bitsPerPixel = presentX11Attach(renderDisplay, x11SaverWindow, error);
    if (!bitsPerPixel) {
        windowClose();
        x11CloseConnections();
        return saverRefused(error);
    }
    if (options.showFrameRate)
        fpsAttach(renderDisplay, x11SaverWindow);
    const double xftDpi = xconnDotsPerInch(saverDisplay);
    displayPixelSize = pixelSizeOfDpi(xftDpi > 0.0 ? xftDpi : windowDotsPerInch());
    return DisplayConnectedOk;
}

static int x11Close()
{
    fpsDetach();
    presentX11Detach();
    windowClose();
    x11CloseConnections();
    return displayFailed ? 1 : 0;
}

// The run ends with its frame budget: the last frame stays on the window the saver leaves.
const SaverDisplay x11Display = {PlatformX11, "x11",      x11Connect, x11Size,        x11Attach, x11Pump,
                                 nullptr,     x11Resized, x11Ended,   fpsDrawOverlay, x11Close};
