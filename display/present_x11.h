// The render loop's presentation on an X display: what the host hands over before the loop runs and
// tells it while it runs. The connection attached is the render thread's alone; the backend reads
// the completions of its own requests there, and the host's pump tells it of exposures.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>

#include "display/present.h"

extern const PresentBackend x11Present; // the X display's table
extern int64_t presentSentBytes;        // bytes handed to the server for frames so far, requests included

// The plotter's bits per pixel (32 or 16) for the window's visual, or 0 with a reason.
int presentX11Attach(Display* display, Window window, std::string& error);
void presentX11Detach();    // releases the backend's X resources; call after the render loop
void presentExposed();      // the window lost what it showed: the next blit puts it all (host's thread)
bool presentSharedMemory(); // true while frames go through MIT-SHM, false once it fell back to XPutImage
