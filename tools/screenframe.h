// Whole screens: the drawing area's frame centred on black, as a display shows it, each frame pixel
// a block of the pixel size.
#pragma once

#include "settings/pixelsize.h"

bool screenFrameReserve(const ShownScreen& shown,
                        int bitsPerPixel); // a black screen of shown's size and depth; false without memory
const void* screenFrameCompose(
    const void* area, int areaWidth, int areaHeight, int left,
    int top); // the screen with the area's pixels, as blocks, at left, top of the frames' screen; the rest stays black
void screenFrameRelease(); // frees the screen
