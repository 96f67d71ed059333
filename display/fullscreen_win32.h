// The exclusive full-screen display on DirectDraw: a flip chain of a visible surface and one back buffer.
#pragma once

#include <windows.h>
#include <ddraw.h>

extern IDirectDrawSurface* backBuffer; // the back buffer of the chain; stale once closed
extern long chainUpsets;               // grows whenever a blit or flip fails or the chain is restored

bool openFullScreen(HWND window); // takes the display in videoMode for window; shows a message and false on failure
void closeFullScreen();           // releases what is open; safe when nothing is
// Copies parts of the bitmap in source, in its coordinates, with its origin at x, y, under one
// lock.
HRESULT blitToBackBuffer(IDirectDrawSurface* surface, HDC source, int x, int y, const RECT* parts, int count);
void flipScreen(); // shows the back buffer, waiting until the flip is accepted
