// What the Windows presentation backend is given before the render thread starts.
#pragma once

#include <windows.h>

#include "display/present.h"

extern const PresentBackend win32Present; // the Windows display's table

// The window to close at the end, the DC bitmaps match, the event set on close.
void presentWin32Attach(HWND window, HDC windowContext, HANDLE stopped);
HDC presentBitmapContext(void* bitmap); // the memory context holding the GDI bitmap of presentMakeBitmap, or null
