// The lit columns of a band of rows, found by reading each row only from its ends inwards, and the
// bookkeeping of which columns an upload must copy.
#include "display/bands.h"

#include <cstdint>
#include <cstring>

int bandCount(int rows)
{
    return rows > 0 ? (rows + kBandRows - 1) / kBandRows : 0;
}

ColumnSpan spanHull(ColumnSpan one, ColumnSpan other)
{
    if (one.first >= one.end)
        return other;
    if (other.first >= other.end)
        return one;
    return {one.first < other.first ? one.first : other.first, one.end > other.end ? one.end : other.end};
}

// The margins are read in blocks tested as one: sixteen bytes at a time folded into one vector, so
// the scan runs at the pace of memory, not of the loop, in every build.
typedef uint32_t ScanWords __attribute__((vector_size(16)));
constexpr size_t kVectorBytes = sizeof(ScanWords);
constexpr size_t kBlockBytes = 16 * kVectorBytes; // a long step over black
constexpr size_t kStepBytes = 4 * kVectorBytes;   // the step that closes in on a lit byte

// Whether any of count vectors from bytes on is not zero.
static bool anySet(const char* bytes, size_t count)
{
    ScanWords any = {0, 0, 0, 0};
    for (size_t i = 0; i < count; i++) {
        ScanWords words;
        std::memcpy(&words, bytes + i * kVectorBytes, sizeof words);
        any |= words;
    }
    any |= __builtin_shufflevector(any, any, 2, 3, 0, 1);
    return (any[0] | any[1]) != 0;
}

// The first byte of from..to-1 that is not zero, or to when there is none.
static size_t firstSetByte(const char* row, size_t from, size_t to)
{
    size_t i = from;
    while (i + kBlockBytes <= to && !anySet(row + i, kBlockBytes / kVectorBytes))
        i += kBlockBytes;
    while (i + kStepBytes <= to && !anySet(row + i, kStepBytes / kVectorBytes))
        i += kStepBytes;
    while (i + kVectorBytes <= to && !anySet(row + i, 1))
        i += kVectorBytes;
    for (; i < to; i++) {
        if (row[i])
            return i;
    }
    return to;
}

// One past the last byte of from..to-1 that is not zero, or from when there is none.
static size_t lastSetByte(const char* row, size_t from, size_t to)
{
    size_t i = to;
    while (i >= from + kBlockBytes && !anySet(row + i - kBlockBytes, kBlockBytes / kVectorBytes))
        i -= kBlockBytes;
    while (i >= from + kStepBytes && !anySet(row + i - kStepBytes, kStepBytes / kVectorBytes))
        i -= kStepBytes;
    while (i >= from + kVectorBytes && !anySet(row + i - kVectorBytes, 1))
        i -= kVectorBytes;
    for (; i > from; i--) {
        if (row[i - 1])
            return i;
    }
    return from;
}

// Each row is read from both ends only as far as the first pixel that widens the span, so the
// black margins are all that is read.
ColumnSpan litColumns(const void* rows, size_t rowBytes, int count, int width, int pixelBytes)
{
    const char* bytes = static_cast<const char*>(rows);
    const size_t usedBytes = static_cast<size_t>(width) * pixelBytes;
    size_t first = usedBytes, end = 0;
    for (int r = 0; r < count; r++) {
        const char* row = bytes + static_cast<size_t>(r) * rowBytes;
        first = firstSetByte(row, 0, first);
        // A row with nothing lit past the span found so far leaves it as it is: lastSetByte then
        // gives back where it started, which for the first lit row is past the row's end.
        const size_t from = first > end ? first : end;
        const size_t last = lastSetByte(row, from, usedBytes);
        if (last > from)
            end = last;
    }
    if (end <= first)
        return {0, 0};
    return {static_cast<int>(first / pixelBytes), static_cast<int>((end - 1) / pixelBytes + 1)};
}

ColumnSpan spanToCopy(ColumnSpan lit, ColumnSpan& drawn, ColumnSpan& changed)
{
    const ColumnSpan copy = spanHull(lit, drawn);
    drawn = lit;
    changed = spanHull(changed, copy);
    return copy;
}

static long long rectArea(const BandRect& rect)
{
    return static_cast<long long>(rect.right - rect.left) * (rect.bottom - rect.top);
}

// Bands are taken top to bottom; each joins the part before when the pixels the joined part adds,
// the rows between them included, cost less than a part of its own.
int joinBands(const ColumnSpan* spans, int bands, int rows, int width, int partCost, BandRect* parts)
{
    int count = 0;
    for (int band = 0; band < bands && band * kBandRows < rows; band++) {
        const int end = spans[band].end < width ? spans[band].end : width;
        if (spans[band].first >= end)
            continue;
        const int top = band * kBandRows;
        const BandRect own = {spans[band].first, top, end, rows - top < kBandRows ? rows : top + kBandRows};
        if (count > 0) {
            const BandRect& last = parts[count - 1];
            const BandRect joined = {last.left < own.left ? last.left : own.left, last.top,
                                     last.right > own.right ? last.right : own.right, own.bottom};
            if (rectArea(joined) < rectArea(last) + rectArea(own) + partCost) {
                parts[count - 1] = joined;
                continue;
            }
        }
        parts[count++] = own;
    }
    return count;
}
