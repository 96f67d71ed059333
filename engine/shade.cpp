// Owns the lighting shades, rebuilt when the intensity base or the area changes, and the packing of
// an intensity into a 32-bit or 16-bit pixel under the colour factors.
#include "engine/shade.h"

#include "engine/plot.h"

uint8_t rowShade[kShadeEntries];    // the shade of each row
uint8_t columnShade[kShadeEntries]; // the shade of each column
static int shadeBase = -1;          // B the tables were made for
static int shadeWidth = -1;         // W the tables were made for
static int shadeHeight = -1;        // H the tables were made for

void prepareShades(int base)
{
    const int width = drawArea.width;
    const int height = drawArea.height;
    if (base == shadeBase && width == shadeWidth && height == shadeHeight)
        return;
    for (int row = 0; row <= height && row < kShadeEntries; row++)
        rowShade[row] = static_cast<uint8_t>(shadeAt(base, row, height / 2));
    for (int column = 0; column <= width && column < kShadeEntries; column++)
        columnShade[column] = static_cast<uint8_t>(shadeAt(base, column, width / 2));
    shadeBase = base;
    shadeWidth = width;
    shadeHeight = height;
}

uint32_t packPixel32(int intensity)
{
    const uint32_t blue = static_cast<uint32_t>(colourSigns.first * intensity) & 0xFFu;
    const uint32_t green = static_cast<uint32_t>(colourSigns.second * intensity) & 0xFFu;
    const uint32_t red = static_cast<uint32_t>(colourSigns.third * intensity) & 0xFFu;
    return (red << 16) | (green << 8) | blue;
}

uint16_t packPixel16(int intensity)
{
    const int32_t sum =
        2048 * colourSigns.first * intensity + 64 * colourSigns.second * intensity + colourSigns.third * intensity;
    return static_cast<uint16_t>(static_cast<uint32_t>(sum) & 0xFFFFu);
}
