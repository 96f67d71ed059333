// The damage fitted to what changed: every changed pixel covered, the budget held, little beyond.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "display/bands.h"
#include "display/damage.h"

namespace {

// The tests' own random numbers: the same on every run.
uint32_t nextNumber(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

using Pixel = std::pair<int, int>; // column, row

// What a fit is given and what it must cover: blocks of size pixels at their first pixels, and
// rectangles; the pixels of both within the surface.
struct DamageCase {
    const char* name;
    int width, height, most;
    int64_t partCost;
    int size;                  // the blocks' size in pixels
    std::vector<Pixel> blocks; // each block's first pixel
    std::vector<BandRect> rects;
    int64_t mostArea; // the damage's area at most
};

std::set<Pixel> changedPixels(const DamageCase& test)
{
    std::set<Pixel> pixels;
    const auto add = [&](int column, int row) {
        if (column >= 0 && row >= 0 && column < test.width && row < test.height)
            pixels.insert({column, row});
    };
    for (const Pixel& block : test.blocks)
        for (int row = block.second; row < block.second + test.size; row++)
            for (int column = block.first; column < block.first + test.size; column++)
                add(column, row);
    for (const BandRect& rect : test.rects)
        for (int row = rect.top; row < rect.bottom; row++)
            for (int column = rect.left; column < rect.right; column++)
                add(column, row);
    return pixels;
}

// Every rectangle a part of the surface, every changed pixel in one, no more than most of them, and
// no more area than the case allows.
void expectFits(const DamageCase& test, const std::vector<BandRect>& parts)
{
    int64_t area = 0;
    for (const BandRect& part : parts) {
        EXPECT_TRUE(part.left >= 0 && part.top >= 0 && part.right <= test.width && part.bottom <= test.height
                    && part.left < part.right && part.top < part.bottom)
            << part.left << "," << part.top << " - " << part.right << "," << part.bottom;
        area += int64_t{part.right - part.left} * (part.bottom - part.top);
    }
    EXPECT_LE(static_cast<int>(parts.size()), test.most);
    EXPECT_LE(area, test.mostArea);
    int missed = 0;
    for (const Pixel& pixel : changedPixels(test)) {
        bool covered = false;
        for (const BandRect& part : parts)
            covered = covered
                      || (pixel.first >= part.left && pixel.first < part.right && pixel.second >= part.top
                          && pixel.second < part.bottom);
        missed += !covered;
    }
    EXPECT_EQ(missed, 0);
}

std::vector<BandRect> fit(DamageGrid& grid, const DamageCase& test)
{
    std::vector<int32_t> offsets;
    for (const Pixel& block : test.blocks)
        offsets.push_back(block.second * test.width + block.first);
    damageAddBlocks(grid, offsets.data(), static_cast<int32_t>(offsets.size()), test.size);
    for (const BandRect& rect : test.rects)
        damageAddRect(grid, rect);
    std::vector<BandRect> parts(static_cast<size_t>(test.most));
    const int count = damageFit(grid, test.partCost, parts.data());
    EXPECT_GE(count, 0);
    parts.resize(static_cast<size_t>(count < 0 ? 0 : count));
    return parts;
}

// Points of the chaos game's triangle over side x side pixels from (left, top): a figure with holes
// of every size, as the saver's are.
std::vector<Pixel> triangle(int left, int top, int side, int count)
{
    uint32_t state = 7;
    double x = 0.0, y = 0.0;
    std::vector<Pixel> points;
    for (int i = 0; i < count + 20; i++) {
        const uint32_t corner = nextNumber(state) % 3;
        x = (x + (corner == 1 ? 1.0 : corner == 2 ? 0.5 : 0.0)) / 2;
        y = (y + (corner == 2 ? 1.0 : 0.0)) / 2;
        if (i >= 20)
            points.push_back({left + static_cast<int>(x * (side - 1)), top + static_cast<int>(y * (side - 1))});
    }
    return points;
}

// The area of the points' columns in each band of rows: the damage of one part a band.
int64_t bandsHullArea(const std::vector<Pixel>& points)
{
    std::vector<ColumnSpan> spans;
    for (const Pixel& point : points) {
        const size_t band = static_cast<size_t>(point.second / kBandRows);
        if (band >= spans.size())
            spans.resize(band + 1, ColumnSpan{INT32_MAX, 0});
        spans[band] = {std::min(spans[band].first, point.first), std::max(spans[band].end, point.first + 1)};
    }
    int64_t area = 0;
    for (const ColumnSpan& span : spans)
        area += span.first < span.end ? int64_t{span.end - span.first} * kBandRows : 0;
    return area;
}

// Isolated pixels, one every step columns and rows.
std::vector<Pixel> lattice(int width, int height, int step)
{
    std::vector<Pixel> points;
    for (int row = 0; row < height; row += step)
        for (int column = 0; column < width; column += step)
            points.push_back({column, row});
    return points;
}

TEST(Damage, FitsOfChosenChanges)
{
    const std::vector<Pixel> scattered = triangle(0, 0, 512, 1500);
    const std::vector<DamageCase> cases = {
        {"nothing changed", 64, 48, 8, 256, 1, {}, {}, 0},
        {"one pixel: its cell", 64, 48, 8, 256, 1, {{13, 21}}, {}, 64},
        {"the frame's corners: their cells, cut at the edges of a surface of no whole number of cells",
         67,
         45,
         8,
         1,
         1,
         {{0, 0}, {66, 0}, {0, 44}, {66, 44}},
         {},
         8 * 8 + 3 * 8 + 8 * 5 + 3 * 5},
        {"two distant clusters as two parts, not their hull",
         256,
         256,
         8,
         256,
         1,
         {{10, 10}, {12, 14}, {240, 200}, {243, 201}},
         {},
         2 * 8 * 8},
        {"a row's short gap joined, its long one split", 256, 16, 8, 256, 1, {{0, 0}, {20, 0}, {200, 0}}, {}, 4 * 64},
        {"the budget held over a lattice of lone pixels", 256, 256, 4, 256, 1, lattice(256, 256, 16), {}, 256 * 256},
        {"one part when one is all the budget", 256, 256, 1, 256, 1, lattice(256, 256, 37), {}, 256 * 256},
        {"blocks of the pixel size, the last ones cut at the surface's edges",
         100,
         70,
         8,
         256,
         3,
         {{0, 0}, {48, 30}, {99, 69}, {97, 10}},
         {},
         8 * 8 + 8 * 16 + 4 * 8 + 4 * 6},
        {"rectangles partly outside the surface",
         100,
         70,
         8,
         256,
         1,
         {},
         {{-5, -5, 10, 3}, {90, 60, 140, 99}},
         16 * 8 + 12 * 14},
        {"a surface wider than the row's reciprocal holds, divided",
         6154155,
         2,
         8,
         256,
         1,
         {{6154154, 1}, {0, 1}, {3077077, 0}},
         {},
         8 * 2 + 8 * 2 + 3 * 2},
        {"a scattered figure in far less than its bands' hulls",
         512,
         512,
         256,
         256,
         1,
         scattered,
         {},
         bandsHullArea(scattered) * 2 / 3},
    };
    for (const DamageCase& test : cases) {
        SCOPED_TRACE(test.name);
        DamageGrid grid = {};
        ASSERT_TRUE(damageOpen(grid, test.width, test.height, test.most));
        expectFits(test, fit(grid, test));
        damageClose(grid);
    }
}

// A fit leaves the grid empty: the next one covers only what was marked after it.
TEST(Damage, EachFitOnlyItsOwnChange)
{
    DamageGrid grid = {};
    ASSERT_TRUE(damageOpen(grid, 300, 200, 16));
    const DamageCase first = {"", 300, 200, 16, 256, 2, triangle(0, 0, 200, 3000), {}, 300 * 200};
    expectFits(first, fit(grid, first));
    const DamageCase second = {"", 300, 200, 16, 256, 1, {{299, 199}}, {}, 4 * 8};
    expectFits(second, fit(grid, second));
    std::vector<BandRect> parts(16);
    EXPECT_EQ(damageFit(grid, 256, parts.data()), 0);
    damageClose(grid);
}

TEST(Damage, RefusesGridsOfNoSize)
{
    DamageGrid grid = {};
    EXPECT_FALSE(damageOpen(grid, 0, 10, 8));
    EXPECT_FALSE(damageOpen(grid, 10, -1, 8));
    EXPECT_FALSE(damageOpen(grid, 10, 10, 0));
}

} // namespace
