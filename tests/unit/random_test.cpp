// The shared generator: its sequence after a seed and the range of its draws.
#include <gtest/gtest.h>

#include "engine/random.h"

TEST(Random, FirstDrawsAfterSeedingWithZero)
{
    seedRandom(0);
    EXPECT_EQ(nextRandom(), 38);
    EXPECT_EQ(nextRandom(), 7719);
    EXPECT_EQ(nextRandom(), 21238);
    EXPECT_EQ(nextRandom(), 2437);
}

TEST(Random, ReseedingRepeatsTheSequence)
{
    // The eight draws also move the generator on, so the second seeding has to discard their state
    // for the sequence to start over.
    seedRandom(1700000000u);
    int first[8];
    for (int& draw : first)
        draw = nextRandom();
    seedRandom(1700000000u);
    for (int draw : first)
        EXPECT_EQ(nextRandom(), draw);
}

TEST(Random, DrawsStayWithinFifteenBitsAndReachBothEnds)
{
    seedRandom(12345u);
    bool sawZero = false, sawTop = false;
    // Spread evenly, four million draws hit each of the 32768 values about 122 times, and the
    // fixed seed gives every run the same draws.
    for (int i = 0; i < 4000000; i++) {
        const int draw = nextRandom();
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, 32767);
        sawZero |= draw == 0;
        sawTop |= draw == 32767;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawTop);
}
