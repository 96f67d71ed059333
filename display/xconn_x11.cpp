// Owns the process's X error handler and the error trap: a trap belongs to the thread that sets it
// and records only its own connection's errors, so the host's thread and the render thread each trap
// theirs without taking errors from the other. It also reads the display's Xft.dpi.
#include "display/xconn_x11.h"

#include <X11/Xresource.h>
#include <poll.h>
#include <time.h>

#include <cstdlib>

// The handler, installed once.
static bool handlerInstalled = false;            // XSetErrorHandler has been given dispatchError
static XErrorHandler untrappedHandler = nullptr; // where errors outside a trap go: the host's, else Xlib's own

// The calling thread's trap.
static thread_local Display* trappedDisplay = nullptr; // the connection trapped, null outside a trap
static thread_local int trappedError = 0;              // the first error code recorded

static int dispatchError(Display* display, XErrorEvent* event)
{
    if (display == trappedDisplay) {
        if (trappedError == 0)
            trappedError = event->error_code;
        return 0;
    }
    return untrappedHandler ? untrappedHandler(display, event) : 0;
}

static void installHandler()
{
    const XErrorHandler previous = XSetErrorHandler(dispatchError);
    if (!handlerInstalled && !untrappedHandler)
        untrappedHandler = previous;
    handlerInstalled = true;
}

Display* xconnOpen(const char* name)
{
    XInitThreads();
    Display* display = XOpenDisplay(name);
    if (display && !handlerInstalled)
        installHandler();
    return display;
}

void xconnReportErrors(XErrorHandler untrapped)
{
    untrappedHandler = untrapped;
    installHandler();
}

void xconnTrapErrors(Display* display)
{
    if (!handlerInstalled)
        installHandler();
    XSync(display, False);
    trappedError = 0;
    trappedDisplay = display;
}

int xconnUntrapErrors(Display* display)
{
    XSync(display, False);
    trappedDisplay = nullptr;
    return trappedError;
}

bool xconnWait(Display* display, int wakeFd, int64_t timeout)
{
    struct pollfd watched[2];
    nfds_t watching = 0;
    if (display)
        watched[watching++] = {ConnectionNumber(display), POLLIN, 0};
    const nfds_t wake = watching;
    if (wakeFd >= 0)
        watched[watching++] = {wakeFd, POLLIN, 0};
    struct timespec span = {static_cast<time_t>(timeout / 1000000), static_cast<long>(timeout % 1000000) * 1000};
    const int count = ppoll(watched, watching, timeout < 0 ? nullptr : &span, nullptr);
    return count > 0 && wakeFd >= 0 && (watched[wake].revents & POLLIN);
}

// The resource string is the one the connection read when it opened, as every X client reads it.
double xconnDotsPerInch(Display* display)
{
    const char* resources = XResourceManagerString(display);
    if (!resources)
        return 0.0;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value = {0, nullptr};
    double dpi = 0.0;
    if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char* end = nullptr;
        const double parsed = std::strtod(value.addr, &end);
        if (end != value.addr && parsed > 0.0)
            dpi = parsed;
    }
    if (database)
        XrmDestroyDatabase(database);
    return dpi;
}
