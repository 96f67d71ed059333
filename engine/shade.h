// The lighting shades of rows and columns, and the packing of an intensity into a pixel.
#pragma once

#include <cstdint>

constexpr int kShadeEntries = 32768 + 1; // rows or columns 0..32768 of a drawing area

// The shades of the drawing area's rows and columns, made by prepareShades and read by the store
// loop (engine/stores.cpp) for every point inside the area.
extern uint8_t rowShade[kShadeEntries];    // (B - |dy|) mod 256 for rows 0..H
extern uint8_t columnShade[kShadeEntries]; // (B - |dx|) mod 256 for columns 0..W

void prepareShades(int base); // the tables for intensity base B and the drawing area, unless they are made already

// One lighting shade: (B - |(B * position) / half - B|) mod 256, in wide integers so that no
// position can overflow; a half of 0 (an area under 2 pixels) is taken as 1.
inline int shadeAt(int base, int64_t position, int half)
{
    if (half <= 0)
        half = 1;
    int64_t delta = (base * position) / half - base;
    if (delta < 0)
        delta = -delta;
    return static_cast<int>(static_cast<uint64_t>(base - delta) & 0xFFu);
}
