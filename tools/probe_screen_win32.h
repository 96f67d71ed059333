// The full screen of the Windows probes that drive the presentation backend from outside: a bare
// popup window taken full screen in a given mode, with the backend attached, as the saver's start does.
#pragma once

#include <windows.h>

// The window, full screen, backend attached; null after an "error:" line.
HWND openProbeScreen(const char* windowClass, int width, int height, int bitsPerPixel);
void pumpMessages(); // runs the messages waiting for the calling thread, as the saver's loop would
