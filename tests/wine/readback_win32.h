// Pixels read back by the Wine probes: the format of a top-down DIB to read into, and a pixel so read
// put back into the format of the frame it came from.
#pragma once

#include <cstdint>

#include <windows.h>

BITMAPINFO topDownFormat(int width, int height, int bitsPerPixel); // an uncompressed top-down DIB of that size
uint32_t frameValue(uint32_t pixel, int bitsPerPixel);             // an 8-8-8 pixel read back, in a frame's format
