// The saver window on Windows: the handles the entry point keeps for the life of the process and the
// render thread's stop signal.
#pragma once

#include <windows.h>

extern HWND win32SaverWindow;      // the saver window once created
extern HDC saverWindowDC;          // its device context, kept for the life of the process
extern HANDLE renderThreadStopped; // manual-reset event the render thread sets as it stops; null without one

void registerSaverClass(HINSTANCE instance);                 // registers the window class of the saver window
bool createSaverWindow(HINSTANCE instance, int showCommand); // creates and shows the off-screen window
void coverOtherMonitors(HINSTANCE instance); // a black topmost window over every monitor but the primary
