// The render loop's presentation on an X display: what the host hands over before the loop runs.
// The connection attached is the render thread's alone; the backend reads its events itself.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "settings/pixelsize.h"

extern int64_t presentDelay;                               // least microseconds from one frame's start to the next
extern int presentWakeFd;                                  // a descriptor that becomes readable when the run is to end, so the pacing sleep returns at once; -1 for none
extern int64_t presentSentBytes;                           // bytes of pixels, points and their requests handed to the server for frames so far, shared puts counted by the pixels the server copies
extern void (*presentOnFlip)(int64_t now, int64_t waited); // called at each flip before the flush with the monotonic microseconds and those the last pacing wait took; set by the host for an overlay

extern ShownScreen presentShown;                           // the screen shown and its pixel size, as presentScale last set it; size 1 until then

void presentScale(const ShownScreen& shown);                            // the next run's frames are shown as shown says; call before each run
int presentAttach(Display* display, Window window, std::string& error); // the plotter's bits per pixel (32 or 16) for the window's visual, or 0 with a reason
void presentDetach();                                                   // releases the backend's X resources; call after the render loop
bool presentSharedMemory();                                             // true while frames go through MIT-SHM, false once it fell back to XPutImage
