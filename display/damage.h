// The damage of a commit fitted to where its change lies: what changed is marked in the cells of a
// grid over the surface, and the marked cells become at most a given number of rectangles, each row
// of cells as its runs of marked cells joined across short gaps, each run stacked onto a rectangle
// above it where the pixels that adds beyond the runs cost less than a rectangle more. Every marked
// pixel is in a rectangle. A mark is one bit; a fit reads the grid's words of the rows of cells
// marked, a bit for each cell of 64 pixels, and no pixel.
#pragma once

#include <cstdint>

#include "display/bands.h"

constexpr int kDamageCellShift = 3; // a cell of the grid is 2^kDamageCellShift pixels square

// One surface's grid of cells and what is marked in it; empty between fits.
struct DamageGrid {
    int width, height;   // the surface in pixels
    int rows;            // rows of cells
    int words;           // 64-bit words of a row of cells, a bit a cell
    uint64_t* cells;     // rows x words: the cells marked
    uint64_t reciprocal; // rowReciprocal of the width where it holds for the surface, else 0
    int* open;           // per rectangle of a fit, the ones ending at the row above
    int* nextOpen;       // and those ending at the row at hand
    int64_t* covered;    // per rectangle of a fit, the area of the runs it was made of
    int most;            // the rectangles a fit may give at most
    int firstMarked;     // the first row of cells marked since the last fit; rows when none
    int lastMarked;      // the last; -1 when none
};

// A grid over width x height pixels for fits of at most most rectangles; false if refused.
bool damageOpen(DamageGrid& grid, int width, int height, int most);
void damageClose(DamageGrid& grid); // frees what damageOpen made
// Marks count blocks of size x size pixels, each where its first pixel's element of the row-major
// surface is (offsets outside it are left out).
void damageAddBlocks(DamageGrid& grid, const int32_t* offsets, int32_t count, int size);
void damageAddRect(DamageGrid& grid, const BandRect& rect); // marks the pixels of rect within the surface
// The marked pixels as at most the grid's most rectangles into parts, none where nothing is marked,
// where a rectangle costs as much as partCost pixels of damage more; the grid is empty again. The count.
int damageFit(DamageGrid& grid, int64_t partCost, BandRect* parts);
