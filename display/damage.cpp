// Owns the damage grid: marking the pixels that changed in its cells, and fitting the marked cells
// with a bounded number of rectangles.
#include "display/damage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The row-major element's row by rowReciprocal holds for widths below 2^15 and rows below 2^17.
constexpr int kReciprocalWidths = 1 << 15;
constexpr int kReciprocalRows = 1 << 17;

bool damageOpen(DamageGrid& grid, int width, int height, int most)
{
    grid = DamageGrid{};
    if (width <= 0 || height <= 0 || most < 1)
        return false;
    grid.width = width;
    grid.height = height;
    grid.rows = ((height - 1) >> kDamageCellShift) + 1;
    grid.words = (((width - 1) >> kDamageCellShift) >> 6) + 1;
    grid.most = most;
    grid.firstMarked = grid.rows;
    grid.lastMarked = -1;
    grid.reciprocal = width < kReciprocalWidths && height < kReciprocalRows ? rowReciprocal(width) : 0;
    grid.cells = static_cast<uint64_t*>(
        std::calloc(static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.words), sizeof(uint64_t)));
    grid.open = static_cast<int*>(std::malloc(static_cast<size_t>(most) * sizeof(int)));
    grid.nextOpen = static_cast<int*>(std::malloc(static_cast<size_t>(most) * sizeof(int)));
    grid.covered = static_cast<int64_t*>(std::malloc(static_cast<size_t>(most) * sizeof(int64_t)));
    if (!grid.cells || !grid.open || !grid.nextOpen || !grid.covered) {
        damageClose(grid);
        return false;
    }
    return true;
}

void damageClose(DamageGrid& grid)
{
    std::free(grid.cells);
    std::free(grid.open);
    std::free(grid.nextOpen);
    std::free(grid.covered);
    grid = DamageGrid{};
}

// Marks the cells of columns left..right-1 in the rows of cells first..last, all within the surface.
static void markCells(DamageGrid& grid, int left, int right, int first, int last)
{
    const int from = left >> kDamageCellShift, to = (right - 1) >> kDamageCellShift;
    grid.firstMarked = std::min(grid.firstMarked, first);
    grid.lastMarked = std::max(grid.lastMarked, last);
    for (int row = first; row <= last; row++) {
        uint64_t* words = grid.cells + static_cast<size_t>(row) * grid.words;
        for (int cell = from; cell <= to; cell++)
            words[cell >> 6] |= uint64_t{1} << (cell & 63);
    }
}

// A pixel, the common case, marks one bit, with the grid's fields held in locals.
void damageAddBlocks(DamageGrid& grid, const int32_t* offsets, int32_t count, int size)
{
    constexpr int shift = kDamageCellShift;
    const int width = grid.width, height = grid.height, words = grid.words;
    const uint64_t reciprocal = grid.reciprocal;
    const int64_t elements = int64_t{width} * height;
    uint64_t* const cells = grid.cells;
    int firstMarked = grid.firstMarked, lastMarked = grid.lastMarked;
    for (int32_t i = 0; i < count; i++) {
        const int32_t offset = offsets[i];
        if (offset < 0 || offset >= elements)
            continue;
        const int row = reciprocal ? rowOfElement(offset, reciprocal) : offset / width;
        const int column = offset - row * width;
        if (size > 1) {
            markCells(grid, column, std::min(width, column + size), row >> shift,
                      (std::min(height, row + size) - 1) >> shift);
            continue;
        }
        const int cell = column >> shift;
        cells[static_cast<size_t>(row >> shift) * words + (cell >> 6)] |= uint64_t{1} << (cell & 63);
        firstMarked = std::min(firstMarked, row >> shift);
        lastMarked = std::max(lastMarked, row >> shift);
    }
    grid.firstMarked = std::min(grid.firstMarked, firstMarked);
    grid.lastMarked = std::max(grid.lastMarked, lastMarked);
}

void damageAddRect(DamageGrid& grid, const BandRect& rect)
{
    const int left = std::max(rect.left, 0), right = std::min(rect.right, grid.width);
    const int top = std::max(rect.top, 0), bottom = std::min(rect.bottom, grid.height);
    if (left < right && top < bottom)
        markCells(grid, left, right, top >> kDamageCellShift, (bottom - 1) >> kDamageCellShift);
}

// The first cell from on, before end, that is marked (set) or not; end when there is none.
static int nextCell(const uint64_t* words, int from, int end, bool set)
{
    while (from < end) {
        const uint64_t word = (set ? words[from >> 6] : ~words[from >> 6]) & (~uint64_t{0} << (from & 63));
        if (word)
            return std::min(end, (from & ~63) + __builtin_ctzll(word));
        from = (from & ~63) + 64;
    }
    return end;
}

static int64_t rectArea(const BandRect& rect)
{
    return int64_t{rect.right - rect.left} * (rect.bottom - rect.top);
}

// The fit at one cost of a rectangle, as damageFit tells; -1 when it takes more than the grid's most.
// Each row's runs go left to right; a run is stacked onto a rectangle that ended at the last row
// marked, the first reaching past the run's left or else the last before it, when the rectangle the
// two make holds fewer pixels beyond the runs it is made of than a rectangle costs (counted from the
// runs, not from the rectangle above, so that small steps do not add up to a wide waste). Past the
// surface's area a row is one run, stacked onto the one rectangle above it: the fit is one rectangle.
static int fitAt(DamageGrid& grid, int64_t partCost, BandRect* parts)
{
    constexpr int shift = kDamageCellShift, cell = 1 << shift;
    int count = 0, openCount = 0;
    for (int row = grid.firstMarked; row <= grid.lastMarked; row++) {
        const uint64_t* words = grid.cells + static_cast<size_t>(row) * grid.words;
        int firstWord = 0, lastWord = grid.words - 1;
        while (firstWord <= lastWord && !words[firstWord])
            firstWord++;
        if (firstWord > lastWord)
            continue;
        while (!words[lastWord])
            lastWord--;
        const int top = row << shift, bottom = std::min(grid.height, top + cell);
        const int end = lastWord * 64 + 64 - __builtin_clzll(words[lastWord]);
        // The gaps of cells that cost no more than a rectangle, and are joined.
        const int64_t shortGap = partCost / (int64_t{cell} * (bottom - top));
        int nextCount = 0, candidate = 0, before = -1;
        int start = firstWord * 64 + __builtin_ctzll(words[firstWord]);
        while (start < end) {
            int stop = nextCell(words, start, end, false);
            int next = nextCell(words, stop, end, true);
            while (next < end && next - stop <= shortGap) {
                stop = nextCell(words, next, end, false);
                next = nextCell(words, stop, end, true);
            }
            const BandRect run = {start << shift, top, std::min(stop << shift, grid.width), bottom};
            while (candidate < openCount && parts[grid.open[candidate]].right <= run.left)
                before = candidate++;
            const int pick = candidate < openCount ? candidate : before;
            bool stacked = false;
            if (pick >= 0) {
                BandRect& above = parts[grid.open[pick]];
                const BandRect joined = {std::min(above.left, run.left), above.top, std::max(above.right, run.right),
                                         bottom};
                const int64_t covered = grid.covered[grid.open[pick]] + rectArea(run);
                stacked = rectArea(joined) < covered + partCost;
                if (stacked) {
                    above = joined;
                    grid.covered[grid.open[pick]] = covered;
                    grid.nextOpen[nextCount++] = grid.open[pick];
                    candidate += pick == candidate;
                    before = -1;
                }
            }
            if (!stacked) {
                if (count == grid.most)
                    return -1;
                parts[count] = run;
                grid.covered[count] = rectArea(run);
                grid.nextOpen[nextCount++] = count++;
            }
            start = next;
        }
        std::swap(grid.open, grid.nextOpen);
        openCount = nextCount;
    }
    return count;
}

// Dearer rectangles until the fit takes no more than most, which it does at the latest once a
// rectangle costs more than the surface's area. Then the rows marked are cleared.
int damageFit(DamageGrid& grid, int64_t partCost, BandRect* parts)
{
    int count = -1;
    for (int64_t cost = std::max<int64_t>(partCost, 1); count < 0; cost *= 2)
        count = fitAt(grid, cost, parts);
    if (grid.firstMarked <= grid.lastMarked)
        std::memset(grid.cells + static_cast<size_t>(grid.firstMarked) * grid.words, 0,
                    static_cast<size_t>(grid.lastMarked - grid.firstMarked + 1) * static_cast<size_t>(grid.words)
                        * sizeof(uint64_t));
    grid.firstMarked = grid.rows;
    grid.lastMarked = -1;
    return count;
}
