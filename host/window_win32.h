// The Windows side of the saver window: its procedure and the render thread's stop signal.
#pragma once

#include <windows.h>

extern HANDLE renderThreadStopped; // manual-reset event the render thread sets as it stops; null without one

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam); // the saver window's handler
