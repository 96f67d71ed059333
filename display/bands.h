// The columns of a frame that can differ from black, band by band: what the backends' partial
// uploads and blits rest on. A frame is mostly black, so only its lit columns need to move.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

// Columns first..end-1 of a band of rows; empty when first >= end.
struct ColumnSpan {
    int first;
    int end;
};

// An empty span that a column grows with a minimum and a maximum alone.
constexpr ColumnSpan kNoColumns = {INT_MAX, INT_MIN};

// A rectangle of a frame: columns left..right-1, rows top..bottom-1.
struct BandRect {
    int left, top, right, bottom;
};

constexpr int kBandRows = 16; // rows of a band: one copy per band, each of its rows the band's columns

// The row of a row-major element of a frame, without a division: the element times the rounded-up
// reciprocal of the width, 2^46 / width + 1, shifted back by 46 bits. For widths below 2^15, elements
// below 2^31 and rows below 2^17, the reciprocal's error (at most the width) times the element stays
// under 2^46, so the product never rounds across a row's end, and it fits in 64 bits.
constexpr int kRowShift = 46;
inline uint64_t rowReciprocal(int width)
{
    return width > 0 ? (uint64_t{1} << kRowShift) / static_cast<uint64_t>(width) + 1 : 0;
}
inline int rowOfElement(int32_t index, uint64_t reciprocal)
{
    return static_cast<int>((static_cast<uint64_t>(index) * reciprocal) >> kRowShift);
}

int bandCount(int rows);                               // bands of kBandRows rows that cover rows rows
ColumnSpan spanHull(ColumnSpan one, ColumnSpan other); // the smallest span holding both
// Columns of count rows with a byte that is not zero.
ColumnSpan litColumns(const void* rows, size_t rowBytes, int count, int width, int pixelBytes);
// A band's columns to copy: lit now or in drawn; drawn becomes lit, changed gains the copy.
ColumnSpan spanToCopy(ColumnSpan lit, ColumnSpan& drawn, ColumnSpan& changed);
// The bands' spans within rows and width as parts, neighbours joined where one part costs less than
// two; the count.
int joinBands(const ColumnSpan* spans, int bands, int rows, int width, int partCost, BandRect* parts);
