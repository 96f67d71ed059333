// Owns the saver's X window: which window the placement names, the saver's own full-screen or
// ordinary window with its hidden pointer, the black covers over the other monitors, the input rules
// on them, the window's size changes, and the primary monitor's dots per inch.
#include "host/window_x11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include "display/present_x11.h"
#include "display/xconn_x11.h"
#include "host/input.h"
#include "resources/product.h"
#include "settings/pixelsize.h"

// The window and what the run learnt from its events.
Display* saverDisplay = nullptr;     // the connection
Window x11SaverWindow = 0;           // where the frames go
static bool saverOwnsWindow = false; // made by the saver
bool windowSizeChanged = false;      // set by a size change, cleared by the host when it starts again

// The saver's own window.
static Placement placement = PlacementRoot; // how the window was chosen
static Cursor hiddenPointer = 0;            // the empty cursor over the full-screen window
static Atom deleteWindow = 0;               // WM_DELETE_WINDOW, the window manager's close request
static bool hadFocus = false;               // the window has had the focus, so losing it counts
static int knownWidth = 0;                  // the size the loop was set up for
static int knownHeight = 0;
static bool windowDestroyed = false; // the window went away under the saver

// A monitor's place on the screen, or a window's: left, top, width, height in pixels.
struct ScreenBox {
    int x, y, width, height;
};

// The black windows over every monitor but the primary one, full screen.
constexpr int kMaxMonitors = 16;          // monitors beyond this many stay uncovered
static Window coverWindows[kMaxMonitors]; // the covers made
static int coverCount = 0;                // how many of them exist

bool windowSize(int& width, int& height)
{
    XWindowAttributes attributes;
    xconnTrapErrors(saverDisplay);
    const Status found = XGetWindowAttributes(saverDisplay, x11SaverWindow, &attributes);
    if (xconnUntrapErrors(saverDisplay) != 0 || !found)
        return false;
    width = knownWidth = attributes.width;
    height = knownHeight = attributes.height;
    return true;
}

// A foreign window: the saver only watches its size and exposures, and reads no input.
static bool useWindow(Window window, std::string& error)
{
    x11SaverWindow = window;
    xconnTrapErrors(saverDisplay);
    XSelectInput(saverDisplay, window, StructureNotifyMask | ExposureMask);
    if (xconnUntrapErrors(saverDisplay) != 0) {
        char line[64];
        std::snprintf(line, sizeof line, "there is no window 0x%lx on the display", window);
        error = line;
        return false;
    }
    return true;
}

// The pointer rule of every host, on positions on the screen (which X keeps within 16 bits).
static void notePointer(int x, int y)
{
    inputPointerAt(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

static Cursor makeHiddenPointer(Window window)
{
    static const char empty[1] = {0};
    Pixmap blank = XCreateBitmapFromData(saverDisplay, window, empty, 1, 1);
    XColor black = {};
    Cursor cursor = XCreatePixmapCursor(saverDisplay, blank, blank, &black, &black, 0, 0);
    XFreePixmap(saverDisplay, blank);
    return cursor;
}

// Waits for the window to be mapped, handing every other event to the input rules.
static void waitMapped()
{
    XEvent event;
    do {
        XNextEvent(saverDisplay, &event);
        if (event.type != MapNotify)
            windowHandleEvent(event);
    } while (event.type != MapNotify || event.xmap.window != x11SaverWindow);
}

static bool overlaps(const ScreenBox& a, const ScreenBox& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Adds a box to the list unless it is empty or the list is full.
static void addMonitor(ScreenBox boxes[], int& count, ScreenBox box)
{
    if (box.width > 0 && box.height > 0 && count < kMaxMonitors)
        boxes[count++] = box;
}

// The screen's monitors, the primary one first: RandR's (its primary, else the first listed), else
// Xinerama's (the first), else the whole screen as one.
static int listMonitors(ScreenBox boxes[kMaxMonitors])
{
    const int screen = DefaultScreen(saverDisplay);
    int count = 0;
    // The RandR library leaks a record of a display whose server lacks the extension, so the
    // server is asked first.
    int opcode = 0, eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (XQueryExtension(saverDisplay, RANDR_NAME, &opcode, &eventBase, &errorBase)
        && XRRQueryVersion(saverDisplay, &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
        int listed = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(saverDisplay, RootWindow(saverDisplay, screen), True, &listed);
        int primary = 0;
        for (int n = listed - 1; n >= 0; n--) {
            if (monitors[n].primary)
                primary = n;
        }
        for (int n = 0; n < listed; n++) {
            const XRRMonitorInfo& monitor = monitors[n == 0 ? primary : n == primary ? 0 : n];
            addMonitor(boxes, count, {monitor.x, monitor.y, monitor.width, monitor.height});
        }
        if (monitors)
            XRRFreeMonitors(monitors);
    }
    if (count == 0 && XQueryExtension(saverDisplay, "XINERAMA", &opcode, &eventBase, &errorBase)
        && XineramaIsActive(saverDisplay)) {
        int listed = 0;
        XineramaScreenInfo* heads = XineramaQueryScreens(saverDisplay, &listed);
        for (int n = 0; n < listed; n++)
            addMonitor(boxes, count, {heads[n].x_org, heads[n].y_org, heads[n].width, heads[n].height});
        if (heads)
            XFree(heads);
    }
    if (count == 0)
        addMonitor(boxes, count, {0, 0, DisplayWidth(saverDisplay, screen), DisplayHeight(saverDisplay, screen)});
    return count;
}

// The output RandR names primary, else the first one lit, by its size in millimetres over its CRTC's
// pixels; else the core screen's size, which is what X servers without RandR's sizes (Xvfb's -dpi)
// report.
double windowDotsPerInch()
{
    const int screen = DefaultScreen(saverDisplay);
    const Window root = RootWindow(saverDisplay, screen);
    int opcode = 0, eventBase = 0, errorBase = 0, major = 0, minor = 0;
    double dpi = 0.0;
    if (XQueryExtension(saverDisplay, RANDR_NAME, &opcode, &eventBase, &errorBase)
        && XRRQueryVersion(saverDisplay, &major, &minor) && (major > 1 || (major == 1 && minor >= 3))) {
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(saverDisplay, root);
        const RROutput primary = XRRGetOutputPrimary(saverDisplay, root);
        bool chosen = false;
        for (int n = 0; resources && n < resources->noutput && !chosen; n++) {
            if (primary != None && resources->outputs[n] != primary)
                continue;
            XRROutputInfo* output = XRRGetOutputInfo(saverDisplay, resources, resources->outputs[n]);
            XRRCrtcInfo* crtc = output && output->connection == RR_Connected && output->crtc
                                    ? XRRGetCrtcInfo(saverDisplay, resources, output->crtc)
                                    : nullptr;
            if (crtc) {
                chosen = true;
                dpi = dotsPerInchOfSize(static_cast<int>(crtc->width), static_cast<int>(crtc->height),
                                        static_cast<int>(output->mm_width), static_cast<int>(output->mm_height));
                XRRFreeCrtcInfo(crtc);
            }
            if (output)
                XRRFreeOutputInfo(output);
        }
        if (resources)
            XRRFreeScreenResources(resources);
    }
    if (dpi > 0.0)
        return dpi;
    return dotsPerInchOfSize(DisplayWidth(saverDisplay, screen), DisplayHeight(saverDisplay, screen),
                             DisplayWidthMM(saverDisplay, screen), DisplayHeightMM(saverDisplay, screen));
}

// A black top-level window at the box; a full-screen one asks for the full-screen state at its
// place and hides the pointer.
static Window makeBlackWindow(const ScreenBox& box, long eventMask, bool fullScreen, const char* title,
                              const char* windowClass)
{
    const int screen = DefaultScreen(saverDisplay);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(saverDisplay, screen);
    attributes.event_mask = eventMask;
    const Window window =
        XCreateWindow(saverDisplay, RootWindow(saverDisplay, screen), box.x, box.y, static_cast<unsigned>(box.width),
                      static_cast<unsigned>(box.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixel | CWEventMask, &attributes);
    XStoreName(saverDisplay, window, title);
    XClassHint hint = {const_cast<char*>(TALUVEX_PROGRAM), const_cast<char*>(windowClass)};
    XSetClassHint(saverDisplay, window, &hint);
    if (!fullScreen)
        return window;
    XSizeHints place = {};
    place.flags = USPosition | USSize;
    place.x = box.x;
    place.y = box.y;
    place.width = box.width;
    place.height = box.height;
    XSetWMNormalHints(saverDisplay, window, &place);
    Atom state = XInternAtom(saverDisplay, "_NET_WM_STATE", False);
    Atom full = XInternAtom(saverDisplay, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(saverDisplay, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&full),
                    1);
    XDefineCursor(saverDisplay, window, hiddenPointer);
    return window;
}

// Full screen, the saver's window covers the primary monitor and a black cover each other one;
// the pointer over a cover counts as over the saver. An ordinary window is of the size asked for.
static void makeOwnWindow(const SaverOptions& options)
{
    const bool fullScreen = options.placement == PlacementFullScreen;
    ScreenBox monitors[kMaxMonitors];
    const int monitorCount = fullScreen ? listMonitors(monitors) : 1;
    if (!fullScreen)
        monitors[0] = {0, 0, options.windowWidth, options.windowHeight};
    long eventMask = StructureNotifyMask | ExposureMask | KeyPressMask;
    if (fullScreen) {
        hiddenPointer = makeHiddenPointer(DefaultRootWindow(saverDisplay));
        eventMask |= PointerMotionMask | FocusChangeMask;
    }
    for (int n = 1; n < monitorCount; n++) {
        if (overlaps(monitors[n], monitors[0]))
            continue;
        coverWindows[coverCount] = makeBlackWindow(monitors[n], KeyPressMask | PointerMotionMask, true,
                                                   TALUVEX_COVER_CLASS, TALUVEX_COVER_CLASS);
        XMapRaised(saverDisplay, coverWindows[coverCount++]);
    }
    x11SaverWindow = makeBlackWindow(monitors[0], eventMask, fullScreen, TALUVEX_WINDOW_TITLE, TALUVEX_WINDOW_CLASS);
    saverOwnsWindow = true;
    deleteWindow = XInternAtom(saverDisplay, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(saverDisplay, x11SaverWindow, &deleteWindow, 1);
    XMapRaised(saverDisplay, x11SaverWindow);
    waitMapped();
    if (!fullScreen)
        return;
    XSetInputFocus(saverDisplay, x11SaverWindow, RevertToParent, CurrentTime);
    // Where the pointer stands at the start is the first position the motion rule compares with.
    Window root, child;
    int rootX, rootY, x, y;
    unsigned buttons;
    if (XQueryPointer(saverDisplay, x11SaverWindow, &root, &child, &rootX, &rootY, &x, &y, &buttons))
        notePointer(rootX, rootY);
}

bool windowOpen(const SaverOptions& options, uint32_t daemonWindow, std::string& error)
{
    inputReset();
    placement = options.placement;
    if (placement == PlacementFullScreen && daemonWindow)
        placement = PlacementRoot;
    if (placement == PlacementRoot)
        return useWindow(daemonWindow ? daemonWindow : DefaultRootWindow(saverDisplay), error);
    if (placement == PlacementWindowId)
        return useWindow(options.windowId, error);
    SaverOptions own = options;
    own.placement = placement;
    makeOwnWindow(own);
    return true;
}

bool windowGoneError(const XErrorEvent& event)
{
    return event.resourceid == x11SaverWindow && (event.error_code == BadWindow || event.error_code == BadDrawable);
}

void windowHandleEvent(XEvent& event)
{
    switch (event.type) {
    // A button pressed with the pointer still is no reason to end, as on every other build; the
    // window does not ask for button events.
    case KeyPress:
        inputKeyPressed();
        return;
    case MotionNotify:
        notePointer(event.xmotion.x_root, event.xmotion.y_root);
        return;
    case FocusIn:
        if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
            hadFocus = true;
        return;
    case FocusOut:
        // Focus that moves inside the window or goes with a grab is not lost.
        if (hadFocus && (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
            && event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer)
            inputFocusLost();
        return;
    case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
            inputClosed();
        return;
    case DestroyNotify:
        // A window destroyed under the saver ends the run as a close does.
        if (event.xdestroywindow.window == x11SaverWindow) {
            windowDestroyed = true;
            inputClosed();
        }
        return;
    case Expose:
        if (event.xexpose.window == x11SaverWindow)
            presentExposed();
        return;
    case ConfigureNotify:
        if (event.xconfigure.window == x11SaverWindow
            && (event.xconfigure.width != knownWidth || event.xconfigure.height != knownHeight))
            windowSizeChanged = true;
        return;
    default:
        return;
    }
}

void windowClose()
{
    while (coverCount > 0)
        XDestroyWindow(saverDisplay, coverWindows[--coverCount]);
    if (saverOwnsWindow && !windowDestroyed)
        XDestroyWindow(saverDisplay, x11SaverWindow);
    if (hiddenPointer)
        XFreeCursor(saverDisplay, hiddenPointer);
    saverOwnsWindow = false;
    hiddenPointer = 0;
    XSync(saverDisplay, False);
}
