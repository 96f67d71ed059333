// Whole screens: the drawing area's frame centred on black, as a display shows it, each frame pixel
// a block of the pixel size.
#pragma once

#include "settings/pixelsize.h"

// A black screen of shown's size and depth; false without memory.
bool screenFrameReserve(const ShownScreen& shown, int bitsPerPixel);
// The screen with the area's pixels, as blocks, at left, top of the frames' screen; the rest stays
// black.
const void* screenFrameCompose(const void* area, int areaWidth, int areaHeight, int left, int top);
void screenFrameRelease(); // frees the screen
