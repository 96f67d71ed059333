// The lit columns of a band of rows and which columns an upload must copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/bands.h"

namespace {

// The tests' own random numbers: the same on every run.
uint32_t nextNumber(uint32_t& state)
{
    // Unsigned arithmetic wraps modulo 2^32 by definition, so a given seed yields the same
    // sequence on every platform.
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after very few steps (the lowest just alternates),
    // so they are dropped. The result stays below 2^24 and converts to int without turning
    // negative.
    return state >> 8;
}

// The lit columns as plainly as they can be found: every byte of every pixel looked at.
ColumnSpan naiveColumns(const std::vector<uint8_t>& rows, size_t rowBytes, int count, int width, int pixelBytes)
{
    // Starts as an inverted span, so the first lit pixel sets both ends: with width 40 and only
    // column 10 lit, first goes 40 to 10 and end goes 0 to 11.
    int first = width, end = 0;
    for (int r = 0; r < count; r++) {
        for (int x = 0; x < width; x++) {
            for (int b = 0; b < pixelBytes; b++) {
                if (rows[r * rowBytes + static_cast<size_t>(x) * pixelBytes + b]) {
                    first = x < first ? x : first;
                    end = x + 1 > end ? x + 1 : end;
                }
            }
        }
    }
    // A black band leaves first at width and end at 0; it is returned as {0, 0} so the random test
    // can compare both fields exactly.
    return end > first ? ColumnSpan{first, end} : ColumnSpan{0, 0};
}

// A band whose rows are longer than its pixels, the tail of each row filled: only pixels count.
std::vector<uint8_t> band(size_t rowBytes, int count, size_t usedBytes)
{
    std::vector<uint8_t> rows(rowBytes * count, 0);
    for (int r = 0; r < count; r++)
        std::memset(rows.data() + r * rowBytes + usedBytes, 0xFF, rowBytes - usedBytes);
    return rows;
}

// One band described by its lit bytes. A byte offset divided by pixelBytes gives the column, and
// expected is half-open: byte 1199 at 4 bytes per pixel is column 299, hence {299, 300}.
struct LitCase {
    const char* name;
    int width, pixelBytes, count;
    std::vector<std::pair<int, int>> litBytes; // row, byte within the row
    ColumnSpan expected;
};

TEST(Bands, LitColumnsOfChosenBands)
{
    // In the widening case, bytes 400, 40 and 1000 are columns 100, 10 and 250, so the span grows
    // left in row 2 and right in row 4, ending as {10, 251}. In the 16-bit case, byte 11 is the
    // second byte of column 5.
    const std::vector<LitCase> cases = {
        {"black", 300, 4, 16, {}, {0, 0}},
        {"first column", 300, 4, 16, {{7, 0}}, {0, 1}},
        {"last column, last byte", 300, 4, 16, {{15, 1199}}, {299, 300}},
        {"rows that widen the span one after another", 300, 4, 5, {{0, 400}, {2, 40}, {4, 1000}}, {10, 251}},
        {"a row inside the span found so far", 300, 4, 3, {{0, 8}, {1, 600}, {2, 1196}}, {2, 300}},
        {"16-bit, the high byte only", 301, 2, 1, {{0, 11}}, {5, 6}},
        {"16-bit, the low byte only, odd width", 301, 2, 2, {{1, 600}}, {300, 301}},
        {"one pixel wide", 1, 2, 16, {{9, 1}}, {0, 1}},
        {"a partial band", 17, 4, 3, {{2, 64}}, {16, 17}},
    };
    for (const LitCase& c : cases) {
        const size_t used = static_cast<size_t>(c.width) * c.pixelBytes;
        // Six bytes of 0xFF follow the pixels of each row. A scan that took rowBytes for the row's
        // length would find light even in the black case.
        const size_t rowBytes = used + 6;
        std::vector<uint8_t> rows = band(rowBytes, c.count, used);
        for (const auto& [row, byte] : c.litBytes)
            rows[row * rowBytes + byte] = 0x40;
        const ColumnSpan got = litColumns(rows.data(), rowBytes, c.count, c.width, c.pixelBytes);
        EXPECT_EQ(got.first, c.expected.first) << c.name;
        EXPECT_EQ(got.end, c.expected.end) << c.name;
    }
}

TEST(Bands, LitColumnsAgreeWithEveryByteRead)
{
    // The fixed seed makes a failing trial number meaningful: the same trial gets the same band on
    // the next run.
    uint32_t state = 99;
    const auto next = [&state] { return nextNumber(state); };
    for (int trial = 0; trial < 3000; trial++) {
        // Alternating by trial number gives both pixel sizes 1500 trials each.
        const int pixelBytes = trial % 2 ? 2 : 4;
        const int width = 1 + static_cast<int>(next() % 260);
        const int count = 1 + static_cast<int>(next() % kBandRows);
        const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
        std::vector<uint8_t> rows(rowBytes * count, 0);
        // Zero to five writes, so some bands stay black. Writes may hit the same byte twice, which
        // is harmless because the expected span is read from the finished rows.
        const int lit = static_cast<int>(next() % 6);
        for (int i = 0; i < lit; i++)
            rows[next() % rows.size()] = static_cast<uint8_t>(1 + next() % 255);
        const ColumnSpan wanted = naiveColumns(rows, rowBytes, count, width, pixelBytes);
        const ColumnSpan got = litColumns(rows.data(), rowBytes, count, width, pixelBytes);
        // ASSERT ends the test at the first differing trial, so one defect does not print
        // thousands of failures.
        ASSERT_EQ(got.first, wanted.first) << "trial " << trial << ", width " << width;
        ASSERT_EQ(got.end, wanted.end) << "trial " << trial << ", width " << width;
    }
}

TEST(Bands, SpanHullKeepsBothAndIgnoresEmpty)
{
    // Half-open spans; one is empty when first equals end, wherever it lies.
    struct HullCase {
        ColumnSpan one, other, expected;
    };
    // {0, 0} with {4, 8} is the case a plain minimum and maximum would get wrong, giving {0, 8}.
    // {10, 12} with {1, 2} shows that the gap between two spans is included.
    const HullCase cases[] = {
        {{3, 9}, {5, 20}, {3, 20}}, {{10, 12}, {1, 2}, {1, 12}}, {{0, 0}, {4, 8}, {4, 8}},
        {{4, 8}, {7, 7}, {4, 8}},   {{0, 0}, {0, 0}, {0, 0}},
    };
    for (const HullCase& c : cases) {
        const ColumnSpan got = spanHull(c.one, c.other);
        EXPECT_EQ(got.first, c.expected.first);
        EXPECT_EQ(got.end, c.expected.end);
    }
}

TEST(Bands, BandCountCoversEveryRow)
{
    EXPECT_EQ(bandCount(0), 0);
    EXPECT_EQ(bandCount(1), 1);
    EXPECT_EQ(bandCount(kBandRows), 1);
    EXPECT_EQ(bandCount(kBandRows + 1), 2);
    // 67 bands of 16 rows hold 1072 rows, and the remaining 8 need a band of their own. This line
    // fails if kBandRows changes to a value that no longer gives 68.
    EXPECT_EQ(bandCount(1080), 68);
}

// Wide, then narrow, then black: each copy covers what was lit before as well as what is lit now, so
// a bitmap updated only there equals the frame; changed gathers every copy until a blit clears it.
TEST(Bands, CopiesCoverWhatWasLitBefore)
{
    const int width = 40;
    std::vector<uint8_t> wide(width * 4, 0), narrow(width * 4, 0), black(width * 4, 0);
    // Lights the first byte of column 2 and the last byte of column 30, so the lit span is {2,
    // 31}.
    wide[2 * 4] = wide[30 * 4 + 3] = 1;
    narrow[10 * 4 + 1] = 1;
    // drawn is what the bitmap may hold lit, changed what the next blit must show. Both carry over
    // from one spanToCopy call to the next, so the order of the steps below matters.
    ColumnSpan drawn = {0, width}, changed = {0, 0};

    ColumnSpan copy = spanToCopy(litColumns(wide.data(), wide.size(), 1, width, 4), drawn, changed);
    EXPECT_EQ(copy.first, 0);
    EXPECT_EQ(copy.end, width); // nothing known of the bitmap at first
    EXPECT_EQ(drawn.first, 2);
    EXPECT_EQ(drawn.end, 31);

    // Only column 10 is lit now, yet columns 2 to 30 are copied: the wide frame's pixels must be
    // overwritten with black.
    copy = spanToCopy(litColumns(narrow.data(), narrow.size(), 1, width, 4), drawn, changed);
    EXPECT_EQ(copy.first, 2);
    EXPECT_EQ(copy.end, 31);
    EXPECT_EQ(drawn.first, 10);
    EXPECT_EQ(drawn.end, 11);

    // Stands in for the blit, which takes the gathered span and empties it. Without this, changed
    // would still be the {0, 40} of the first copy.
    changed = {0, 0};
    copy = spanToCopy(litColumns(black.data(), black.size(), 1, width, 4), drawn, changed);
    EXPECT_EQ(copy.first, 10);
    EXPECT_EQ(copy.end, 11);
    // Checks only that the span is empty, not which empty span is used.
    EXPECT_GE(drawn.first, drawn.end);
    EXPECT_EQ(changed.first, 10);
    EXPECT_EQ(changed.end, 11);

    // Black over black leaves nothing to copy, and an empty copy must not disturb changed.
    copy = spanToCopy(litColumns(black.data(), black.size(), 1, width, 4), drawn, changed);
    EXPECT_GE(copy.first, copy.end);
    EXPECT_EQ(changed.first, 10); // kept until the blit takes it
    EXPECT_EQ(changed.end, 11);
}

// One span per band of 16 rows, top to bottom. partCost is in pixels, weighed against the unlit
// pixels a join would add; expected rectangles exclude their right and bottom edges.
struct JoinCase {
    const char* name;
    std::vector<ColumnSpan> spans;
    int rows, width, partCost;
    std::vector<BandRect> expected;
};

TEST(Bands, JoinBandsMakesPartsOnlyWhereTheyPay)
{
    // Joining {10, 20} and {12, 22} makes 12 x 32 = 384 pixels instead of 320; the 64 added are
    // less than a cost of 100. For {0, 10} and {90, 100} it makes 3200 instead of 320, and 2880
    // exceeds 1000. Across the empty band, 480 against 320 adds 160, below 200.
    const std::vector<JoinCase> cases = {
        {"nothing lit", {{0, 0}, {5, 5}}, 32, 100, 0, {}},
        {"each band its own part when a part costs nothing",
         {{10, 20}, {12, 22}},
         32,
         100,
         0,
         {{10, 0, 20, 16}, {12, 16, 22, 32}}},
        {"neighbours joined when the pixels added cost less than a part",
         {{10, 20}, {12, 22}},
         32,
         100,
         100,
         {{10, 0, 22, 32}}},
        {"kept apart when the join adds more than a part costs",
         {{0, 10}, {90, 100}},
         32,
         100,
         1000,
         {{0, 0, 10, 16}, {90, 16, 100, 32}}},
        {"an empty band between is joined over when that pays",
         {{10, 20}, {0, 0}, {10, 20}},
         48,
         100,
         200,
         {{10, 0, 20, 48}}},
        {"clipped to the rows and the width asked for",
         {{10, 120}, {10, 20}, {30, 40}},
         20,
         100,
         0,
         {{10, 0, 100, 16}, {10, 16, 20, 20}}},
        {"a span wholly past the width is no part", {{100, 120}}, 16, 100, 0, {}},
    };
    for (const JoinCase& c : cases) {
        // One slot per span is room enough for the worst case, where no bands are joined;
        // joinBands is passed no capacity.
        std::vector<BandRect> parts(c.spans.size());
        const int count =
            joinBands(c.spans.data(), static_cast<int>(c.spans.size()), c.rows, c.width, c.partCost, parts.data());
        // Must be ASSERT: the loop below indexes expected by count.
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.name;
        for (int i = 0; i < count; i++) {
            EXPECT_EQ(parts[i].left, c.expected[i].left) << c.name << ", part " << i;
            EXPECT_EQ(parts[i].top, c.expected[i].top) << c.name << ", part " << i;
            EXPECT_EQ(parts[i].right, c.expected[i].right) << c.name << ", part " << i;
            EXPECT_EQ(parts[i].bottom, c.expected[i].bottom) << c.name << ", part " << i;
        }
    }
}

// Whatever the costs, the parts together hold every lit column of every band, and never overlap.
TEST(Bands, JoinedPartsCoverEverySpan)
{
    uint32_t state = 7;
    const auto next = [&state] { return nextNumber(state); };
    for (int trial = 0; trial < 500; trial++) {
        const int width = 1 + static_cast<int>(next() % 300);
        const int rows = 1 + static_cast<int>(next() % 200);
        const int bands = bandCount(rows);
        std::vector<ColumnSpan> spans(bands);
        for (ColumnSpan& span : spans) {
            // The remainder is taken by width + 1 because width itself is a valid end. Equal draws
            // give an empty span away from column 0.
            const int a = static_cast<int>(next() % (width + 1)), b = static_cast<int>(next() % (width + 1));
            span = next() % 4 ? ColumnSpan{a < b ? a : b, a < b ? b : a} : ColumnSpan{0, 0};
        }
        // Costs from 0 to 4999 pixels range from hardly any joining to joining across wide gaps.
        const int partCost = static_cast<int>(next() % 5000);
        std::vector<BandRect> parts(bands);
        const int count = joinBands(spans.data(), bands, rows, width, partCost, parts.data());
        // Counts how many parts hold each pixel, so coverage and overlap can both be read from one
        // array.
        std::vector<int> cover(static_cast<size_t>(width) * rows, 0);
        for (int i = 0; i < count; i++) {
            for (int y = parts[i].top; y < parts[i].bottom; y++)
                for (int x = parts[i].left; x < parts[i].right; x++)
                    cover[static_cast<size_t>(y) * width + x]++;
        }
        // Only lit columns need a part, since a join may also take in unlit ones. The y < rows
        // test ends the last band early when rows is no multiple of kBandRows.
        for (int band = 0; band < bands; band++) {
            for (int y = band * kBandRows; y < rows && y < (band + 1) * kBandRows; y++)
                for (int x = spans[band].first; x < spans[band].end; x++)
                    ASSERT_GE(cover[static_cast<size_t>(y) * width + x], 1)
                        << "trial " << trial << " x " << x << " y " << y;
        }
        // Checked for every pixel, lit or not: a count of 2 would mean two parts overlap.
        for (int c : cover)
            ASSERT_LE(c, 1) << "trial " << trial;
    }
}

} // namespace

// The row of an element without a division equals the quotient at every row's end and start, for
// the narrowest and the widest frames and the largest element counts.
TEST(Bands, RowOfAnElementIsTheQuotient)
{
    for (const int width : {1, 2, 3, 7, 37, 819, 1536, 3072, 3840, 4093, 32766, 32767}) {
        const uint64_t reciprocal = rowReciprocal(width);
        // Limits the range to 2^17 rows and to elements that fit a signed 32-bit index. The second
        // limit takes over above width 16384: width 32767 gets 65538 rows.
        const int64_t rows = std::min<int64_t>(int64_t{1} << 17, (int64_t{1} << 31) / width);
        // The first rows are tried one by one, then the step grows by about a seventh (64, 74,
        // 85), which keeps the loop short while reaching high rows.
        for (int64_t row = 0; row < rows; row += row < 64 ? 1 : row / 7 + 1) {
            // The first and last element of a row are where a slightly inexact reciprocal would
            // first land in the neighbouring row.
            for (const int64_t index : {row * width, row * width + width - 1, row * width + width / 2}) {
                if (index >= (int64_t{1} << 31))
                    continue;
                ASSERT_EQ(rowOfElement(static_cast<int32_t>(index), reciprocal), index / width)
                    << "width " << width << " element " << index;
            }
        }
        // The growing step can jump over the final row, so the largest element is tested
        // separately. For width 32767 it is 2147483645, in row 65537.
        const int32_t last = static_cast<int32_t>(std::min<int64_t>(rows * width, (int64_t{1} << 31)) - 1);
        ASSERT_EQ(rowOfElement(last, reciprocal), last / width) << "width " << width;
    }
}
