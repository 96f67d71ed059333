// Owns the whole-screen frame: one black screen into which each frame of the drawing area is
// copied at its place, each pixel as a block of the pixel size. Every frame covers the same
// rectangle, so the border is never written.
#include "tools/screenframe.h"

#include <cstdint>
#include <cstdlib>

#include "display/blocks.h"

// The screen reserved by screenFrameReserve.
static uint8_t* screenPixels; // row by row from the top, black where no area frame lands
static ShownScreen screen;    // its size, the pixel size and where the blocks begin
static int screenBytesPerPixel;

bool screenFrameReserve(const ShownScreen& shown, int bitsPerPixel)
{
    screen = shown;
    screenBytesPerPixel = bitsPerPixel / 8;
    screenPixels = static_cast<uint8_t*>(
        std::calloc(static_cast<size_t>(shown.width) * shown.height, static_cast<size_t>(screenBytesPerPixel)));
    return screenPixels != nullptr;
}

const void* screenFrameCompose(const void* area, int areaWidth, int areaHeight, int left, int top)
{
    const size_t pixelBytes = static_cast<size_t>(screenBytesPerPixel);
    const size_t screenRowBytes = static_cast<size_t>(screen.width) * pixelBytes;
    const int size = screen.size;
    uint8_t* origin = screenPixels + static_cast<size_t>(screen.top + top * size) * screenRowBytes
                      + static_cast<size_t>(screen.left + left * size) * pixelBytes;
    const BandRect whole = {0, 0, areaWidth, areaHeight};
    const size_t areaRowBytes = static_cast<size_t>(areaWidth) * pixelBytes;
    if (pixelBytes == 4)
        expandBlocks<uint32_t, uint32_t>(area, areaRowBytes, origin, screenRowBytes, size, whole,
                                         [](uint32_t pixel) { return pixel; });
    else
        expandBlocks<uint16_t, uint16_t>(area, areaRowBytes, origin, screenRowBytes, size, whole,
                                         [](uint16_t pixel) { return pixel; });
    return screenPixels;
}

void screenFrameRelease()
{
    std::free(screenPixels);
    screenPixels = nullptr;
}
