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

// Sixteen bytes read and tested together: the margins are scanned at the pace of memory, not of
// the loop.
typedef uint64_t ScanWords __attribute__((vector_size(16)));
constexpr size_t kScanStep = 4 * sizeof(ScanWords);

static bool anySet(const char* bytes)
{
    ScanWords words[4];
    std::memcpy(words, bytes, sizeof words);
    const ScanWords any = (words[0] | words[1]) | (words[2] | words[3]);
    return (any[0] | any[1]) != 0;
}

// The first byte of from..to-1 that is not zero, or to when there is none.
static size_t firstSetByte(const char* row, size_t from, size_t to)
{
    size_t i = from;
    while (i + kScanStep <= to && !anySet(row + i))
        i += kScanStep;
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
    while (i >= from + kScanStep && !anySet(row + i - kScanStep))
        i -= kScanStep;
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

ColumnSpan bandToCopy(const void* rows, size_t rowBytes, int count, int width, int pixelBytes, ColumnSpan& drawn,
                      ColumnSpan& changed)
{
    const ColumnSpan lit = litColumns(rows, rowBytes, count, width, pixelBytes);
    const ColumnSpan copy = spanHull(lit, drawn);
    drawn = lit;
    changed = spanHull(changed, copy);
    return copy;
}
