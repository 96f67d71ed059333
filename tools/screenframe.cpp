// Owns the whole-screen frame: one black screen into which each frame of the drawing area is
// copied at its place. Every frame covers the same rectangle, so the border is never written.
#include "tools/screenframe.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The screen reserved by screenFrameReserve.
static uint8_t* screenPixels; // row by row from the top, black where no area frame lands
static int screenWidth;       // size in pixels
static int screenBytesPerPixel;

bool screenFrameReserve(int width, int height, int bitsPerPixel)
{
    screenWidth = width;
    screenBytesPerPixel = bitsPerPixel / 8;
    screenPixels = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height, screenBytesPerPixel));
    return screenPixels != nullptr;
}

const void* screenFrameCompose(const void* area, int areaWidth, int areaHeight, int left, int top)
{
    const size_t rowBytes = static_cast<size_t>(areaWidth) * screenBytesPerPixel;
    for (int row = 0; row < areaHeight; row++) {
        const size_t screenOffset = (static_cast<size_t>(top + row) * screenWidth + left) * screenBytesPerPixel;
        std::memcpy(screenPixels + screenOffset, static_cast<const uint8_t*>(area) + row * rowBytes, rowBytes);
    }
    return screenPixels;
}

void screenFrameRelease()
{
    std::free(screenPixels);
    screenPixels = nullptr;
}
