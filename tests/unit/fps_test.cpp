// The frame-rate overlay's readings and font: frames a second and load over each period of flips,
// a period started again when the render loop is, and a font whose characters cannot be mistaken.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/fps.h"

namespace {

std::string line(int index)
{
    return fpsText[index];
}

// Flips every step microseconds from start, waited microseconds before each spent in the pacing
// wait, the render loop counting one frame a flip from first; whether any changed the lines.
bool flips(int count, int64_t start, int64_t step, int64_t waited, int64_t first = 0)
{
    bool changed = false;
    for (int i = 0; i < count; i++)
        changed = fpsNoteFlip(start + i * step, first + i, waited) || changed;
    return changed;
}

TEST(FrameRate, NothingToReadBeforeAPeriodHasPassed)
{
    fpsStart();
    EXPECT_EQ(line(0), "FPS: -      ");
    EXPECT_EQ(line(1), "Load: -     ");
    EXPECT_FALSE(flips(50, 5000000, 20000, 15000)); // 980 ms: one flip short of a period
    EXPECT_EQ(line(0), "FPS: -      ");
}

TEST(FrameRate, ReadingsOfAPeriod)
{
    struct Case {
        int flips;
        int64_t step;   // microseconds from flip to flip
        int64_t waited; // of which in the pacing wait
        const char* rate;
        const char* load;
    };
    const Case cases[] = {
        {51, 20000, 15000, "FPS: 50.0   ", "Load: 25.0% "},
        {61, 16667, 16000, "FPS: 60.0   ", "Load: 4.0%  "},
        {11, 100000, 0, "FPS: 10.0   ", "Load: 100.0%"},
        {4, 400000, 100000, "FPS: 2.5    ", "Load: 75.0% "},
        {2, 2000000, 2000000, "FPS: 0.5    ", "Load: 0.0%  "},
        {2, 2000000, 3000000, "FPS: 0.5    ", "Load: 0.0%  "}, // a wait longer than the period reads as idle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        fpsStart();
        EXPECT_TRUE(flips(c.flips, 1000, c.step, c.waited));
        EXPECT_EQ(line(0), c.rate);
        EXPECT_EQ(line(1), c.load);
    }
}

TEST(FrameRate, EachPeriodStartsWhereTheLastEnded)
{
    fpsStart();
    ASSERT_TRUE(flips(51, 0, 20000, 15000));
    // The flip that ended the period begins the next: 25 more frames over its second.
    EXPECT_FALSE(flips(24, 1040000, 40000, 10000, 51));
    EXPECT_TRUE(fpsNoteFlip(2000000, 75, 10000));
    EXPECT_EQ(line(0), "FPS: 25.0   ");
    EXPECT_EQ(line(1), "Load: 75.0% ");
    // The same reading again, at 3 s, changes nothing on the screen; the next period starts there.
    EXPECT_FALSE(flips(25, 2040000, 40000, 10000, 76));
    EXPECT_EQ(line(0), "FPS: 25.0   ");
    EXPECT_FALSE(fpsNoteFlip(3500000, 150, 0));
    EXPECT_EQ(line(0), "FPS: 25.0   ");
}

TEST(FrameRate, ARenderLoopSetUpAgainStartsANewPeriod)
{
    fpsStart();
    EXPECT_FALSE(flips(40, 0, 20000, 15000, 500));
    // The loop's count starts again at 0: frames before and after are never mixed into one reading.
    EXPECT_FALSE(flips(10, 800000, 20000, 0, 0));
    EXPECT_EQ(line(0), "FPS: -      ");
    EXPECT_TRUE(flips(51, 1000000, 20000, 0, 10));
    EXPECT_EQ(line(0), "FPS: 50.0   ");
    EXPECT_EQ(line(1), "Load: 100.0%");
}

TEST(FrameRate, AHugeRateStillFitsTheLine)
{
    fpsStart();
    fpsNoteFlip(0, 0, 0);
    EXPECT_TRUE(fpsNoteFlip(1000000, 5000000, 0));
    EXPECT_EQ(line(0), "FPS: 99999.9");
}

TEST(FrameRateFont, EveryCharacterHasItsOwnShape)
{
    const int count = static_cast<int>(std::strlen(kFpsCharacters));
    ASSERT_EQ(kFpsCharacters[0], ' ');
    for (int a = 0; a < count; a++) {
        int dots = 0;
        for (int b = a + 1; b < count; b++) {
            int differ = 0;
            for (int row = 0; row < kFpsGlyphHeight; row++) {
                for (int column = 0; column < kFpsGlyphWidth; column++)
                    differ +=
                        fpsGlyphDot(kFpsCharacters[a], column, row) != fpsGlyphDot(kFpsCharacters[b], column, row);
            }
            EXPECT_GT(differ, 0) << kFpsCharacters[a] << " and " << kFpsCharacters[b];
        }
        for (int row = 0; row < kFpsGlyphHeight; row++) {
            for (int column = 0; column < kFpsGlyphWidth; column++)
                dots += fpsGlyphDot(kFpsCharacters[a], column, row);
        }
        EXPECT_EQ(dots == 0, a == 0) << kFpsCharacters[a];
    }
    EXPECT_FALSE(fpsGlyphDot('8', kFpsGlyphWidth, 0));
    EXPECT_FALSE(fpsGlyphDot('8', 0, kFpsGlyphHeight));
    EXPECT_FALSE(fpsGlyphDot('#', 1, 0)); // outside the font: blank
    EXPECT_FALSE(fpsGlyphDot('\0', 1, 0));
}

// The box holds each character of the lines in its cell, black padding and spacing around them.
TEST(FrameRateFont, BoxShowsTheLinesCellByCell)
{
    fpsStart();
    ASSERT_TRUE(flips(51, 0, 20000, 15000));
    int lit = 0;
    for (int y = 0; y < fpsBoxHeight(); y++) {
        for (int x = 0; x < fpsBoxWidth(); x++) {
            const int left = x - kFpsPadding, top = y - kFpsPadding;
            bool wanted = false;
            if (left >= 0 && top >= 0 && left / kFpsCellWidth < kFpsColumns && top / kFpsCellHeight < kFpsLines)
                wanted = fpsGlyphDot(fpsText[top / kFpsCellHeight][left / kFpsCellWidth], left % kFpsCellWidth,
                                     top % kFpsCellHeight);
            EXPECT_EQ(fpsBoxDot(x, y), wanted) << x << "," << y;
            lit += wanted;
        }
    }
    EXPECT_GT(lit, 0);
    // The box ends with the padding: the last column and row of dots are black.
    EXPECT_EQ(fpsBoxWidth(), 2 * kFpsPadding + kFpsColumns * kFpsCellWidth - 1);
    EXPECT_EQ(fpsBoxHeight(), 2 * kFpsPadding + kFpsLines * kFpsCellHeight - 2);
    EXPECT_FALSE(fpsBoxDot(fpsBoxWidth(), kFpsPadding));
    EXPECT_FALSE(fpsBoxDot(-1, kFpsPadding));
    // Dots of 2 pixels from 480 rows of the frames, times the pixel size: 4K at size 2 as 1080p.
    EXPECT_EQ(fpsScale(479, 1), 1);
    EXPECT_EQ(fpsScale(480, 1), 2);
    EXPECT_EQ(fpsScale(1080, 1), 2);
    EXPECT_EQ(fpsScale(1080, 2), 4);
    EXPECT_EQ(fpsScale(360, 3), 3);
    EXPECT_EQ(fpsScale(720, 3), 6);
}

} // namespace
