// The figure record, the chaos-game primitives and the built-in catalogue.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/figures.h"
#include "engine/random.h"

// Pins the catalogue's data and the steps that turn a figure into points: flattening to an array
// and back, applying a map, settling a start point, and picking a map from a random draw. Floats
// are mostly compared exactly, so a change in rounding or in the order of additions can fail a
// test. The map choice is checked at chosen draws and then over the whole range from 0 to 32767,
// because weights that sum to just under 1 decide whether the top draws fall through to the fifth
// map.
TEST(Figures, FlatPositionsFollowMapAndField)
{
    const IfsFigure& fern = kFigureCatalogue[0];
    float values[kFigureValues];
    figureToValues(fern, values);
    // Each map takes seven places in the order a, b, c, d, e, f, p, so field k of map m sits at 7
    // * m + k. Place 34 is the weight of the fifth map, which the fern leaves at zero.
    EXPECT_EQ(values[7 * 1 + 5], 1.6f);   // f of map 1
    EXPECT_EQ(values[7 * 2 + 1], -0.26f); // b of map 2
    EXPECT_EQ(values[6], 0.01f);
    EXPECT_EQ(values[13], 0.85f);
    EXPECT_EQ(values[34], 0.0f);
    IfsFigure copy;
    valuesToFigure(copy, values);
    // A byte comparison is stricter than == on floats: it also tells -0.0 from 0.0.
    EXPECT_EQ(std::memcmp(&copy, &fern, sizeof(IfsFigure)), 0);
}

TEST(Figures, CatalogueMapCountsAndWeightSums)
{
    struct Expect {
        int figure;
        int maps;
        float sum;
    };
    const Expect cases[] = {
        {0, 4, 1.0f},     {1, 4, 1.0f},   {2, 4, 1.0f},      {3, 4, 1.0f},       {4, 4, 1.0f},     {7, 4, 1.0f},
        {12, 4, 1.0f},    {16, 4, 1.01f}, {25, 4, 1.0f},     {5, 3, 1.0f},       {8, 3, 1.0f},     {13, 3, 1.0f},
        {15, 3, 1.0f},    {18, 3, 1.0f},  {9, 3, 0.999999f}, {11, 3, 0.999999f}, {19, 3, 0.9999f}, {20, 3, 0.9999f},
        {21, 3, 0.9999f}, {6, 2, 1.0f},   {10, 2, 1.0f},     {14, 2, 1.0f},      {17, 2, 1.0f},    {22, 5, 1.0f},
        {23, 5, 1.0f},    {24, 5, 1.0f},
    };
    for (const Expect& expect : cases) {
        const IfsFigure& figure = kFigureCatalogue[expect.figure];
        int maps = 0;
        double sum = 0.0;
        for (int m = 0; m < 5; m++) {
            const IfsMap& map = figure.maps[m];
            const bool zero =
                map.a == 0 && map.b == 0 && map.c == 0 && map.d == 0 && map.e == 0 && map.f == 0 && map.p == 0;
            // Keeps the last map that isn't all zero, so a blank map between two used ones would
            // still be counted.
            if (!zero)
                maps = m + 1;
            sum += map.p;
        }
        EXPECT_EQ(maps, expect.maps) << "figure " << expect.figure;
        // The tolerance absorbs float rounding in the weights, yet still tells sums of 0.9999 and
        // 1.01 from 1.
        EXPECT_NEAR(sum, expect.sum, 2e-6) << "figure " << expect.figure;
    }
}

TEST(Figures, CatalogueSpotValues)
{
    EXPECT_EQ(kFigureCatalogue[5].maps[0].e, 5.401953f);
    EXPECT_EQ(kFigureCatalogue[6].maps[0].f, 10.310288f);
    EXPECT_EQ(kFigureCatalogue[9].maps[0].f, -0.000003f);
    EXPECT_EQ(kFigureCatalogue[17].maps[1].f, 8.330552f);
    EXPECT_EQ(kFigureCatalogue[21].maps[1].e, 0.4219f);
    EXPECT_EQ(kFigureCatalogue[23].maps[4].a, -0.637f);
    EXPECT_EQ(kFigureCatalogue[24].maps[4].a, 0.01f);
    // Figure 25 is figure 24's first four maps at weight 0.25.
    for (int m = 0; m < 4; m++) {
        IfsMap map = kFigureCatalogue[24].maps[m];
        map.p = 0.25f;
        EXPECT_EQ(std::memcmp(&map, &kFigureCatalogue[25].maps[m], sizeof(IfsMap)), 0);
    }
}

TEST(Figures, ApplyMapUsesOldCoordinatesForBoth)
{
    const IfsMap& map = kFigureCatalogue[0].maps[1];
    float x = 1.0f, y = 1.0f;
    applyMap(x, y, map);
    EXPECT_EQ(x, static_cast<float>((0.85f * 1.0 + 0.04f * 1.0) + 0.0f));
    // With the old x of 1, y is -0.04 + 0.85 + 1.6 = 2.41; using the new x of 0.89 would give
    // 2.4144. The sums are in double and rounded to float once, at the end.
    EXPECT_EQ(y, static_cast<float>((-0.04f * 1.0 + 0.85f * 1.0) + 1.6f));
    EXPECT_NEAR(x, 0.89f, 1e-6);
    EXPECT_NEAR(y, 2.41f, 1e-6);
    x = 0.0f;
    y = 0.0f;
    applyMap(x, y, map);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 1.6f);
}

TEST(Figures, SettledPoints)
{
    float x, y;
    settlePoint(kFigureCatalogue[0], x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    settlePoint(kFigureCatalogue[15], x, y);
    // A power of two this size is exact in a float, so equality holds without a tolerance.
    EXPECT_EQ(x, std::ldexp(1.0f, -100));
    EXPECT_EQ(y, std::ldexp(1.0f, -100));
    IfsFigure blank = {};
    // An all-zero map sends every point to the origin.
    settlePoint(blank, x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}

TEST(Figures, ChooseMapDrawsOnceAndPicksByRunningSum)
{
    struct Case {
        int figure;
        int draw;
        int map;
    };
    // The draw, scaled to 0..1, is held against the running sum of weights. The fern's first
    // weight is 0.01, and 0.01 * 32767 = 327.67, so draw 327 takes map 0 and 328 takes map 1. When
    // no sum reaches the draw, the result is map 4, even in a figure with fewer maps: 0.9999 *
    // 32767 = 32763.7, so figure 19 gives map 4 from draw 32764.
    const Case cases[] = {
        {0, 0, 0},      {0, 38, 0},     {0, 327, 0},    {0, 328, 1},    {0, 32767, 3},  {6, 32767, 4},
        {6, 32766, 1},  {6, 0, 0},      {13, 32767, 4}, {17, 32767, 4}, {9, 32767, 4},  {11, 32767, 4},
        {11, 32766, 2}, {19, 32764, 4}, {19, 32763, 2}, {20, 32764, 4}, {21, 32767, 4}, {22, 26213, 3},
        {22, 26214, 4}, {24, 26214, 4}, {23, 26214, 4}, {16, 32767, 3}, {15, 32767, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseMapForDraw(kFigureCatalogue[c.figure], c.draw), c.map)
            << "figure " << c.figure << " draw " << c.draw;

    seedRandom(0);
    EXPECT_EQ(chooseMap(kFigureCatalogue[0]), 0); // draw 38
    // The state is exactly one generator step on from seed 0, which proves that a choice uses up
    // one draw.
    EXPECT_EQ(randomState, 0u * 214013u + 2531011u);
}

TEST(Figures, DrawScaleIsTheSinglePrecisionReciprocal)
{
    constexpr float scale = 1.0f / 32767.0f;
    EXPECT_EQ(std::bit_cast<uint32_t>(scale), 0x38000100u);
    // The scale is slightly above 2^-15, and 32767 times it is 1 - 2^-30, which rounds to 1 as a
    // float. The top draw therefore misses any running sum even slightly below 1.
    EXPECT_EQ(static_cast<float>(32767 * static_cast<double>(scale)), 1.0f);
    EXPECT_EQ(static_cast<float>(32766 * static_cast<double>(scale)), 0.999969482421875f);
}

TEST(Figures, AllZeroWeightsTakeMapZeroOnlyForDrawZero)
{
    IfsFigure figure = kFigureCatalogue[3];
    for (IfsMap& map : figure.maps)
        map.p = 0.0f;
    // A sum equal to the draw is enough to pick a map, so 0 matches the first zero weight; any
    // larger draw passes all the sums and ends at map 4.
    EXPECT_EQ(chooseMapForDraw(figure, 0), 0);
    for (int draw : {1, 100, 20000, 32767})
        EXPECT_EQ(chooseMapForDraw(figure, draw), 4);
}

// Which draws reach the fifth map, over every draw and every figure.
TEST(Figures, FifthMapDrawsPerFigure)
{
    for (int f = 0; f < kFigureCount; f++) {
        int lowest = -1;
        int count = 0;
        for (int draw = 0; draw <= 32767; draw++) {
            if (chooseMapForDraw(kFigureCatalogue[f], draw) == 4) {
                if (lowest < 0)
                    lowest = draw;
                count++;
            }
        }
        // -1 stands for a figure in which no draw reaches the fifth map.
        int expectLowest = -1;
        if (f == 22 || f == 23 || f == 24)
            expectLowest = 26214;
        else if (f == 6 || f == 9 || f == 11 || f == 13 || f == 17)
            expectLowest = 32767;
        else if (f == 19 || f == 20 || f == 21)
            expectLowest = 32764;
        EXPECT_EQ(lowest, expectLowest) << "figure " << f;
        if (expectLowest >= 0) {
            // With the lowest draw known, this count shows that every draw from there to 32767
            // takes the fifth map without a gap: 32768 - 26214 = 6554 draws, or 4 when the lowest
            // is 32764.
            EXPECT_EQ(count, 32768 - expectLowest) << "figure " << f;
        }
    }
}
