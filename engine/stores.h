// How the plot pass leaves its stores in the frame, and the list of elements they touched, which the
// next clear walks instead of the whole frame.
#pragma once

#include <cstdint>

// How a plot pass leaves its stores: straight into the frame, straight in and listed for the clear,
// or listed by block and stored afterwards in block order.
enum StoreMode {
    StoreDirect,
    StoreListed,
    StoreSorted,
};

// What the store loop reads for every point, copied out of the globals so that the pixel stores
// cannot make it reload them.
template <typename Pixel>
struct StoreArea {
    Pixel* pixels;
    int32_t count;
    int width, height, base;
    const Pixel* packed; // the pixel of each intensity 0..255
};

bool reserveStoreLists(int32_t pointCount); // room to list pointCount stores; false if refused
void releaseStoreLists();                   // frees it; nothing is listed afterwards
StoreMode chooseStoreMode(int32_t points);  // the mode for a pass of points into the drawing area
template <typename Pixel>
int32_t storeChunk(StoreMode mode, bool lighting, const StoreArea<Pixel>& area, const int32_t* columns,
                   const int32_t* rows, int32_t chunk, int32_t stored); // stores one chunk's points in the area; the new count listed
template <typename Pixel>
void finishStores(StoreMode mode, Pixel* pixels, int32_t stored); // completes a pass of stored listed points: sorted stores go out, the list is pixels'
template <typename Pixel>
void clearStored(Pixel* pixels);                                                 // zeroes the elements the last plot stored when they are known, else the whole frame
bool storedElements(const void* pixels, const int32_t*& listed, int32_t& count); // the list of pixels' stored elements; false when it is not known
void forgetStored(const void* pixels);                                           // pixels holds no stores any more (the caller cleared them)
