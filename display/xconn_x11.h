// What the saver's X host and its X backend share: connections that each belong to one thread, the
// process's one X error handler, the error trap, which records one connection's errors for the
// thread that uses it, and the display's scale from its resource database.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

Display*
// A connection to the display named (DISPLAY's when null) for one thread to use; null when refused.
xconnOpen(const char* name);
// Installs the process's X error handler: errors outside a trap go to untrapped.
void xconnReportErrors(XErrorHandler untrapped);
// From here, this thread's errors on the connection are recorded instead of reported.
void xconnTrapErrors(Display* display);
int xconnUntrapErrors(Display* display); // syncs, ends the trap; the first error code recorded or 0
// Xft.dpi of the resource database the server holds (xrdb's), 0 when it has none or no number.
double xconnDotsPerInch(Display* display);
// Waits until the connection (if not null) or wakeFd (if >= 0) is readable or timeout microseconds
// pass (< 0: no limit); true when wakeFd is.
bool xconnWait(Display* display, int wakeFd, int64_t timeout);
