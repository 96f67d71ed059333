// The saver's place on an X display: the window it draws on (its own, or one it is given), the
// input rules on its own window, the exposures it tells the display of, and the size changes that
// make the render loop start again. It only notes what its events mean; the host ends the render
// loop on them.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "host/options.h"

extern Display* saverDisplay;  // the host's connection, once open
extern Window x11SaverWindow;  // the window the frames go to
extern bool windowSizeChanged; // the window's size changed; the loop must be set up again

// Opens the window of the placement; daemonWindow is $XSCREENSAVER_WINDOW's id or 0.
bool windowOpen(const SaverOptions& options, uint32_t daemonWindow, std::string& error);
bool windowSize(int& width, int& height);       // the window's current size; false when it is gone
void windowHandleEvent(XEvent& event);          // applies one event: input rules, close, exposure, size change
bool windowGoneError(const XErrorEvent& event); // true when the error only says the window was destroyed
double
windowDotsPerInch(); // the primary monitor's dots per inch from its size in millimetres (RandR's, else the screen's); 0 when not known
void windowClose(); // destroys the saver's own window and its cursor
