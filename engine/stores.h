// How the plot pass leaves its stores in the frame, the list of elements they touched, which the
// next clear walks instead of the whole frame, and what changed in the frame: what a backend needs to
// show only the elements that changed.
#pragma once

#include <cstdint>

#include "display/present.h"

// How a plot pass leaves its stores: straight into the frame, straight in and listed for the clear,
// or listed by block and stored afterwards in block order.
enum StoreMode {
    StoreDirect,
    StoreListed,
    StoreSorted,
};

// What the store loop reads for every point, copied out of the globals so that the pixel stores
// cannot make it reload them.
template <typename Pixel> struct StoreArea {
    Pixel* pixels;
    int32_t count;
    int width, height, base;
    const Pixel* packed; // the pixel of each intensity 0..255
};

// What the engine's record tells of a frame buffer. Every clear and every plot of a buffer gives
// what it holds a new serial, never given before. The two lists name every element that differs
// between the buffer's content of serial since and what it holds now (an element may be in both, or
// repeat): its value is read from the buffer. Valid until the next clear or plot of any buffer.
struct StoreRecord {
    uint64_t serial;        // what the buffer holds now; 0 when the engine keeps no record of it
    uint64_t since;         // what it held before the clear and plot the lists tell; 0 when not known
    const int32_t* cleared; // elements the clear zeroed: the stores of the frame before
    int32_t clearedCount;   // entries of cleared
    const int32_t* stored;  // elements the plot stored since
    int32_t storedCount;    // entries of stored
    FrameGroups groups;     // the stored elements again, grouped by value; none when not known
};

bool reserveStoreLists(int32_t pointCount); // room to list pointCount stores; false if refused
void releaseStoreLists();                   // frees it; nothing is listed afterwards
StoreMode chooseStoreMode(int32_t points);  // the mode for a pass of points into the drawing area
template <typename Pixel>
// Stores one chunk's points in the area; the new count listed.
int32_t storeChunk(StoreMode mode, bool lighting, const StoreArea<Pixel>& area, const int32_t* columns,
                   const int32_t* rows, int32_t chunk, int32_t stored);
template <typename Pixel>
// Completes a pass of stored listed points: sorted stores go out, the list is pixels', and grouped by
// value where it can be (packed: the pixel of each shade).
void finishStores(StoreMode mode, Pixel* pixels, const Pixel* packed, int32_t stored);
template <typename Pixel>
void clearStored(Pixel* pixels); // zeroes the elements the last plot stored when they are known, else the whole frame
// The list of pixels' stored elements, which the caller zeroes now; false when it is not known.
bool clearingStored(const void* pixels, const int32_t*& listed, int32_t& count);
StoreRecord
storeRecord(const void* pixels); // the record of pixels: its serial and what changed since the one before, where known
