// The frame-rate overlay on an X window: the readings drawn in the bottom-left corner at every flip.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "settings/pixelsize.h"

// The overlay is to be drawn on the window; false when the window is gone.
bool fpsAttach(Display* display, Window window);
// The display's hook at every flip: the box over the frame's corner.
void fpsDrawOverlay(const ShownScreen& shown, int64_t now, int64_t waited);
void fpsDetach(); // frees its X resources
