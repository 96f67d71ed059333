// Owns the whole-screen frame: one black screen into which each frame of the drawing area is
// copied at its place, each pixel as a block of the pixel size. Every frame covers the same
// rectangle, so the border is never written.
#include "tools/screenframe.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
    const size_t rowBytes = static_cast<size_t>(areaWidth) * pixelBytes;
    const int size = screen.size;
    for (int row = 0; row < areaHeight; row++) {
        const uint8_t* from = static_cast<const uint8_t*>(area) + row * rowBytes;
        const size_t firstRow = static_cast<size_t>(screen.top + (top + row) * size);
        uint8_t* to = screenPixels + (firstRow * screen.width + screen.left + static_cast<size_t>(left) * size) * pixelBytes;
        for (int x = 0; x < areaWidth; x++) {
            for (int k = 0; k < size; k++)
                std::memcpy(to + (static_cast<size_t>(x) * size + k) * pixelBytes, from + x * pixelBytes, pixelBytes);
        }
        for (int k = 1; k < size; k++)
            std::memcpy(to + static_cast<size_t>(k) * screen.width * pixelBytes, to, rowBytes * size);
    }
    return screenPixels;
}

void screenFrameRelease()
{
    std::free(screenPixels);
    screenPixels = nullptr;
}
