// The exclusive full-screen display: a flip chain of a visible surface and one back buffer.
#pragma once

#include <cstdint>

extern void* directDrawObject; // the display object while full screen is open, else null
extern void* primarySurface;   // the visible surface, root of the flip chain, else null
extern void* backBuffer;       // the back buffer of the chain; stale once closed

bool openFullScreen(void* window); // takes the display in videoMode for window; shows a message and false on failure
void closeFullScreen();            // releases what is open; safe when nothing is
int32_t blitToBackBuffer(void* surface, void* bitmap, int x, int y, int width, int height); // copies bitmap at x, y; 0 on success
void flipScreen();                 // shows the back buffer, waiting until the flip is accepted
