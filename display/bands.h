// The columns of a frame that can differ from black, band by band: what the backends' partial
// uploads and blits rest on. A frame is mostly black, so only its lit columns need to move.
#pragma once

#include <cstddef>
#include <cstdint>

// Columns first..end-1 of a band of rows; empty when first >= end.
struct ColumnSpan {
    int first;
    int end;
};

// A rectangle of a frame: columns left..right-1, rows top..bottom-1.
struct BandRect {
    int left, top, right, bottom;
};

constexpr int kBandRows = 16; // rows of a band: one copy per band, each of its rows the band's columns

int bandCount(int rows);                                                                        // bands of kBandRows rows that cover rows rows
int rowOfElement(int64_t index, int width, double perRow);                                      // the row of a row-major element, perRow being 1.0 / width: a multiplication, put right where it rounds across a row's end
ColumnSpan spanHull(ColumnSpan one, ColumnSpan other);                                          // the smallest span holding both
ColumnSpan litColumns(const void* rows, size_t rowBytes, int count, int width, int pixelBytes); // columns of count rows with a byte that is not zero
ColumnSpan spanToCopy(ColumnSpan lit, ColumnSpan& drawn, ColumnSpan& changed);                  // a band's columns to copy: lit now or in drawn; drawn becomes lit, changed gains the copy
int joinBands(const ColumnSpan* spans, int bands, int rows, int width, int partCost,
              BandRect* parts); // the bands' spans within rows and width as parts, neighbours joined where one part costs less than two; the count
