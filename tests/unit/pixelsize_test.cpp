// The pixel size's rules: the automatic value from a scale and from Xft.dpi, halves and the ends
// included, what a stored value means, and the screen a size makes of a screen, remainder and all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "settings/pixelsize.h"

namespace {

TEST(PixelSize, AutomaticFromTheScale)
{
    struct Case {
        double scale;
        int size;
    };
    const Case cases[] = {
        {1.0, 1},
        {1.25, 1},
        {1.49, 1},
        {1.5, 2},
        {1.75, 2},
        {2.0, 2},
        {2.5, 3},
        {3.0, 3},
        {7.6, 8},
        {8.0, 8},
        {20.0, 8},
        {0.5, 1},
        {0.3, 1},
        {0.0, 1},
        {-2.0, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {std::numeric_limits<double>::infinity(), 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixelSizeOfScale(c.scale), c.size) << c.scale;
}

TEST(PixelSize, AutomaticFromXftDpi)
{
    struct Case {
        double dpi;
        int size;
    };
    const Case cases[] = {{96, 1},  {120, 1}, {143.9, 1}, {144, 2}, {192, 2},
                          {240, 3}, {288, 3}, {384, 4},   {0, 1},   {48, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(pixelSizeOfDpi(c.dpi), c.size) << c.dpi;
}

// Monitors by their pixels and millimetres: a 27-inch 4K panel is size 2, and so is a 5K one; a
// 15.6-inch 4K laptop is 3; 24-inch 1080p is 1, as is any monitor whose size is not known.
TEST(PixelSize, AutomaticFromTheMonitorsSize)
{
    struct Case {
        int width, height, widthMm, heightMm;
        int size;
    };
    const Case cases[] = {{3840, 2160, 600, 340, 2}, {2160, 3840, 340, 600, 2}, {5120, 2880, 597, 336, 2},
                          {3840, 2160, 344, 194, 3}, {1920, 1080, 530, 300, 1}, {2560, 1440, 597, 336, 1},
                          {3840, 2160, 0, 0, 1},     {3840, 2160, 600, 0, 1},   {0, 0, 600, 340, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(pixelSizeOfDpi(dotsPerInchOfSize(c.width, c.height, c.widthMm, c.heightMm)), c.size)
            << c.width << "x" << c.height << " at " << c.widthMm << "x" << c.heightMm << " mm";
    }
    EXPECT_NEAR(dotsPerInchOfSize(3840, 2160, 600, 340), 162.3, 0.1);
}

TEST(PixelSize, StoredValues)
{
    for (int32_t number = -3; number <= 12; number++) {
        SCOPED_TRACE(number);
        const bool storable = number >= 0 && number <= TALUVEX_LARGEST_PIXEL_SIZE;
        EXPECT_EQ(pixelSizeStorable(number), storable);
        EXPECT_EQ(pixelSizeInEffect(number, 5), storable && number != kPixelSizeAutomatic ? number : 5);
    }
}

TEST(PixelSize, TheScreenItMakes)
{
    struct Case {
        int width, height, size;
        ShownScreen shown;
    };
    const Case cases[] = {
        {1920, 1080, 1, {1, 1920, 1080, 1920, 1080, 0, 0}},
        {3840, 2160, 2, {2, 3840, 2160, 1920, 1080, 0, 0}},
        {643, 485, 3, {3, 643, 485, 214, 161, 0, 1}},
        {643, 485, 2, {2, 643, 485, 321, 242, 0, 0}},
        {1000, 749, 3, {3, 1000, 749, 333, 249, 0, 1}},
        {1005, 750, 4, {4, 1005, 750, 251, 187, 0, 1}},
        {1007, 750, 8, {8, 1007, 750, 125, 93, 3, 3}},
        {100, 100, 0, {1, 100, 100, 100, 100, 0, 0}},
        {100, 100, 12, {8, 100, 100, 12, 12, 2, 2}},
        {9, 40, 8, {4, 9, 40, 2, 10, 0, 0}},
        {3, 3, 2, {1, 3, 3, 3, 3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.size);
        const ShownScreen shown = shownScreen(c.width, c.height, c.size);
        EXPECT_EQ(shown.size, c.shown.size);
        EXPECT_EQ(shown.width, c.shown.width);
        EXPECT_EQ(shown.height, c.shown.height);
        EXPECT_EQ(shown.frameWidth, c.shown.frameWidth);
        EXPECT_EQ(shown.frameHeight, c.shown.frameHeight);
        EXPECT_EQ(shown.left, c.shown.left);
        EXPECT_EQ(shown.top, c.shown.top);
    }
}

// The margins are exactly the pixels no block covers: every pixel of the screen is in one block or
// in one strip. So is the border around the blocks of a part of the frame (a drawing area): every
// pixel outside that part's blocks in one strip.
TEST(PixelSize, MarginsAreWhatTheBlocksLeave)
{
    // Screen, size, and the part of the frame (x, y, width, height; a width of -1 for the whole frame).
    const int cases[][7] = {
        {643, 485, 3, 0, 0, -1, 0},      {1007, 750, 8, 0, 0, -1, 0},   {1920, 1080, 1, 0, 0, -1, 0},
        {1000, 749, 2, 0, 0, -1, 0},     {9, 40, 8, 0, 0, -1, 0},       {1024, 768, 1, 153, 115, 716, 537},
        {643, 485, 3, 32, 24, 150, 113}, {640, 480, 3, 0, 0, 213, 160}, {643, 485, 3, 0, 10, 214, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << "x" << c[1] << " at " << c[2] << ", part " << c[3] << "," << c[4]
                                        << " " << c[5] << "x" << c[6]);
        const ShownScreen shown = shownScreen(c[0], c[1], c[2]);
        const bool whole = c[5] < 0;
        const int partX = c[3], partY = c[4];
        const int partWidth = whole ? shown.frameWidth : c[5], partHeight = whole ? shown.frameHeight : c[6];
        ScreenStrip strips[4];
        const int count =
            whole ? shownMargins(shown, strips) : shownBorder(shown, partX, partY, partWidth, partHeight, strips);
        const int left = shown.left + partX * shown.size, top = shown.top + partY * shown.size;
        const int right = left + partWidth * shown.size, bottom = top + partHeight * shown.size;
        long covered = 0;
        for (int y = 0; y < shown.height; y++) {
            for (int x = 0; x < shown.width; x++) {
                int times = x >= left && x < right && y >= top && y < bottom;
                for (int i = 0; i < count; i++)
                    times += x >= strips[i].x && x < strips[i].x + strips[i].width && y >= strips[i].y
                             && y < strips[i].y + strips[i].height;
                covered += times == 1;
            }
        }
        EXPECT_EQ(covered, long{shown.width} * shown.height);
        for (int i = 0; i < count; i++)
            EXPECT_TRUE(strips[i].width > 0 && strips[i].height > 0);
        EXPECT_EQ(count == 0, left == 0 && top == 0 && right == shown.width && bottom == shown.height);
    }
}

} // namespace
