// The frame-rate overlay on an X window: the readings drawn in the bottom-left corner at every flip.
#pragma once

#include <X11/Xlib.h>

bool fpsAttach(Display* display, Window window); // from the next flip on, the overlay is drawn on the window; false when the window is gone
void fpsDetach();                                // stops drawing it and frees its X resources
