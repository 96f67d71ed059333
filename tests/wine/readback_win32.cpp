// The Wine probes' readback formats: DIB descriptions and the narrowing of 8-8-8 pixels.
#include "tests/wine/readback_win32.h"

BITMAPINFO topDownFormat(int width, int height, int bitsPerPixel)
{
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    format.bmiHeader.biCompression = BI_RGB;
    return format;
}

// At 16 bits each channel is narrowed to 5-6-5 by dropping the low bits it gained (GDI fills them in
// as it likes when it widens a 16-bit pixel); at 32 bits the unused top byte goes.
uint32_t frameValue(uint32_t pixel, int bitsPerPixel)
{
    if (bitsPerPixel != 16) {
        return pixel & 0xFFFFFFu;
    }
    const uint32_t red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
    return (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
}
