// The pixel size: how many device pixels each side of one frame pixel covers where the saver draws
// at the display's own resolution (the Linux saver and the page), its automatic value from the
// display's scale, and the screen it makes. It is stored beside the eleven settings, under a name of
// its own, by the key file and the page's storage; the registry never holds it, since the Windows
// build sets a smaller video mode instead.
#pragma once

#include <cstdint>

constexpr const char* kPixelSizeName = "PixelSize";    // the stored value's name in the key file and the page's storage
constexpr const char* kPixelSizeOption = "pixel-size"; // the command-line option without its dashes
constexpr int kPixelSizeAutomatic = 0;                 // the stored value that follows the display's scale
#define TALUVEX_LARGEST_PIXEL_SIZE 8                   // sizes are 1..8; a macro, so that messages can spell it out
constexpr double kDotsPerScaleStep = 96.0;             // an Xft.dpi of 96 is the display's scale 1
constexpr double kMillimetresPerInch = 25.4;

// The screen a pixel size makes of a screen of device pixels: the frames are drawn for the smaller
// screen, and each of its pixels is shown as a size x size block, the blocks centred, the rest black.
struct ShownScreen {
    int size;                    // device pixels to a side of one frame pixel
    int width, height;           // the screen shown, in device pixels
    int frameWidth, frameHeight; // the screen the frames are drawn for: width / size, height / size
    int left, top;               // where the blocks begin: half the remainder, rounded down
};

// A rectangle of the screen shown that no block covers, in device pixels.
struct ScreenStrip {
    int x, y, width, height;
};

bool pixelSizeStorable(int32_t number); // 0 (automatic) or a size 1..8
// The scale rounded, halves up, held to 1..8; 1 for none (0, negative, not a number).
int pixelSizeOfScale(double scale);
int pixelSizeOfDpi(double dpi); // the size of dpi / 96; 1 for none
// A monitor's pixels over inches along its diagonal; 0 when its size in millimetres is not known.
double dotsPerInchOfSize(int width, int height, int widthMm, int heightMm);
// A storable size as it is, automatic (or anything else) the display's.
int pixelSizeInEffect(int32_t stored, int automatic);
ShownScreen
// The size held to 1..8 and to frames of 2 pixels a side at least, where the screen has them.
shownScreen(int width, int height, int size);
// The strips around the blocks that are not empty, into strips; returns how many.
int shownMargins(const ShownScreen& shown, ScreenStrip strips[4]);
// The same around the blocks of frame pixels x..x+width-1, y..y+height-1 alone.
int shownBorder(const ShownScreen& shown, int x, int y, int width, int height, ScreenStrip strips[4]);
