// Whole screens: the drawing area's frame centred on black, as a display shows it.
#pragma once

bool screenFrameReserve(int width, int height, int bitsPerPixel); // a black screen of that size and depth; false without memory
const void* screenFrameCompose(const void* area, int areaWidth, int areaHeight, int left,
                               int top); // the screen with the area's pixels at left, top; the rest stays black
void screenFrameRelease();               // frees the screen
