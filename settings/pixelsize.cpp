// Owns the pixel size's rules: its stored range, its automatic value from a scale or a dpi, and the
// smaller screen with its place on the screen shown.
#include "settings/pixelsize.h"

#include <cmath>

bool pixelSizeStorable(int32_t number)
{
    return number >= kPixelSizeAutomatic && number <= TALUVEX_LARGEST_PIXEL_SIZE;
}

// A scale of 1.5 (an Xft.dpi of 144, a devicePixelRatio of 1.5) gives 2: its blocks are 4/3 of what
// the scale asks and those of 1 would be 2/3, so 2 is the nearer by ratio.
int pixelSizeOfScale(double scale)
{
    if (!(scale > 0.0))
        return 1;
    const double rounded = std::floor(scale + 0.5);
    return rounded < 1.0                          ? 1
           : rounded > TALUVEX_LARGEST_PIXEL_SIZE ? TALUVEX_LARGEST_PIXEL_SIZE
                                                  : static_cast<int>(rounded);
}

int pixelSizeOfDpi(double dpi)
{
    return pixelSizeOfScale(dpi / kDotsPerScaleStep);
}

// Along the diagonal, as panels are sold, and whichever way the monitor is turned.
double dotsPerInchOfSize(int width, int height, int widthMm, int heightMm)
{
    if (width <= 0 || height <= 0 || widthMm <= 0 || heightMm <= 0)
        return 0.0;
    const double pixels = std::hypot(static_cast<double>(width), static_cast<double>(height));
    return pixels / (std::hypot(static_cast<double>(widthMm), static_cast<double>(heightMm)) / kMillimetresPerInch);
}

int pixelSizeInEffect(int32_t stored, int automatic)
{
    return stored != kPixelSizeAutomatic && pixelSizeStorable(stored) ? static_cast<int>(stored) : automatic;
}

ShownScreen shownScreen(int width, int height, int size)
{
    if (size < 1)
        size = 1;
    if (size > TALUVEX_LARGEST_PIXEL_SIZE)
        size = TALUVEX_LARGEST_PIXEL_SIZE;
    while (size > 1 && (width / size < 2 || height / size < 2))
        size--;
    ShownScreen shown;
    shown.size = size;
    shown.width = width;
    shown.height = height;
    shown.frameWidth = width / size;
    shown.frameHeight = height / size;
    shown.left = (width - shown.frameWidth * size) / 2;
    shown.top = (height - shown.frameHeight * size) / 2;
    return shown;
}

// Above and below the blocks across the whole width, then left and right of them.
int shownBorder(const ShownScreen& shown, int x, int y, int width, int height, ScreenStrip strips[4])
{
    const int left = shown.left + x * shown.size, top = shown.top + y * shown.size;
    const int right = left + width * shown.size, bottom = top + height * shown.size;
    const ScreenStrip all[4] = {{0, 0, shown.width, top},
                                {0, bottom, shown.width, shown.height - bottom},
                                {0, top, left, bottom - top},
                                {right, top, shown.width - right, bottom - top}};
    int count = 0;
    for (const ScreenStrip& strip : all) {
        if (strip.width > 0 && strip.height > 0)
            strips[count++] = strip;
    }
    return count;
}

int shownMargins(const ShownScreen& shown, ScreenStrip strips[4])
{
    return shownBorder(shown, 0, 0, shown.frameWidth, shown.frameHeight, strips);
}
