// Colour schemes drawn from the clock.
#include <gtest/gtest.h>

#include "engine/clock_null.h"
#include "engine/colour.h"
#include "engine/plot.h"
#include "engine/random.h"

namespace {

// Drives the null clock from a settable second, so the scheme chosen for that second can be
// checked against the same random draws made by hand. Both tests write the global clock source and
// colour signs, and end by setting the source to null and the signs to {1, 1, 1} so later tests
// don't inherit them.
int64_t colourSecond;
int64_t readColourSecond()
{
    return colourSecond;
}

} // namespace

TEST(Colour, SchemesFollowTheParitiesOfThreeDraws)
{
    nullClockSource = readColourSecond;
    int seen[8] = {};
    for (colourSecond = 1700000000; colourSecond < 1700000400; colourSecond++) {
        seedRandom(static_cast<uint32_t>(colourSecond));
        // These draws move the generator on, so the match below holds only if chooseColourSigns
        // seeds itself again from the clock's second.
        const int first = nextRandom() % 2, second = nextRandom() % 2, third = nextRandom() % 2;
        chooseColourSigns();
        const ColourSigns expected[8] = {
            {0, 1, -1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {0, -1, 1},
        };
        const int pattern = first * 4 + second * 2 + third;
        seen[pattern]++;
        EXPECT_EQ(colourSigns.first, expected[pattern].first);
        EXPECT_EQ(colourSigns.second, expected[pattern].second);
        EXPECT_EQ(colourSigns.third, expected[pattern].third);
        EXPECT_FALSE(colourSigns.first == colourSigns.second && colourSigns.second == colourSigns.third);
        // The first factor mirrors the first candidate figure drawn in the same second.
        seedRandom(static_cast<uint32_t>(colourSecond));
        // Taking the draw modulo 26 keeps its parity, as 26 is even. Pattern 7 also has an odd
        // first draw but a first factor of 0, hence the exclusion.
        EXPECT_EQ(colourSigns.first == -1, (nextRandom() % 26) % 2 == 1 && colourSigns.first != 0);
    }
    for (int pattern = 0; pattern < 8; pattern++)
        EXPECT_GT(seen[pattern], 0) << "pattern " << pattern << " never came up";
    nullClockSource = nullptr;
    colourSigns = {1, 1, 1};
}

TEST(Colour, SameSecondSameScheme)
{
    nullClockSource = readColourSecond;
    colourSecond = 1712345678;
    chooseColourSigns();
    const ColourSigns once = colourSigns;
    // Overwrites the first result, so the second call has to produce the scheme afresh.
    colourSigns = {1, 1, 1};
    chooseColourSigns();
    EXPECT_EQ(colourSigns.first, once.first);
    EXPECT_EQ(colourSigns.second, once.second);
    EXPECT_EQ(colourSigns.third, once.third);
    nullClockSource = nullptr;
    colourSigns = {1, 1, 1};
}
