// The render loop's presentation on an X display: what the host hands over at set-up, the error
// trap the X code shares, and the hook that receives every event the backend reads while it waits.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

extern void (*presentOnEvent)(XEvent& event); // gets each event that is not the backend's own; set by the host
extern int64_t presentDelay;                  // least microseconds from one frame's start to the next
extern void (*presentOnFlip)(int64_t now, int64_t waited); // called at each flip before the flush with the monotonic microseconds and those the last pacing wait took; set by the host for an overlay

int presentAttach(Display* display, Window window, std::string& error); // the plotter's bits per pixel (32 or 16) for the window's visual, or 0 with a reason
void presentDetach();          // releases the backend's X resources; call after the render loop
bool presentSharedMemory();    // true while frames go through MIT-SHM, false once it fell back to XPutImage
void presentTrapErrors(Display* display); // from here, X errors are recorded instead of reported
int presentUntrapErrors(Display* display); // syncs, ends the trap; the first trapped error code or 0
