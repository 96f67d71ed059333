// The presentation seam of the render loop: bitmaps, upload, blit, flip, pacing and the close request.
// One backend per platform beside this header; present_null.cpp is the headless one.
#pragma once

#include <cstdint>

void* presentMakeBitmap(int width, int height, int bitsPerPixel, const void* initialBits); // device-compatible bitmap, or null
void presentUpload(void* bitmap, int32_t byteCount, const void* pixels);                   // copies a frame into the bitmap, top row first
void presentBlit(void* bitmap, int x, int y, int width, int height);                       // copies the bitmap onto the back buffer at x, y
void presentFlip();                                                                        // shows the back buffer, waiting until the display accepts
void presentFreeBitmap(void* bitmap);                                                      // releases a bitmap from presentMakeBitmap
int presentSleep(int quietFrames);                                                         // gives up the processor once per frame; a backend paced by the clock also waits out the quietFrames after it, which show the same picture again, and returns how many came due
void presentRequestClose();                                                                // asks the saver window to close; the render thread's last act
