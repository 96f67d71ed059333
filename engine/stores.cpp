// Owns the store strategies of the plot pass, the list of elements it stored and the record of what
// changed in the frame: stores straight into the frame, listed for the clear, or, in a frame much
// larger than the caches, sorted by block of the frame so that they sweep it once instead of missing
// the cache at every point. The lists of the last clear and the last plot together are what changed.
#include "engine/stores.h"

#include <cstdlib>
#include <cstring>

#include "engine/plot.h"
#include "engine/scale.h"
#include "engine/shade.h"

// The elements the last plot pass stored, so that clearing touches only them, and those the last
// clear zeroed; the two lists trade places at every clear.
static int32_t* drawnIndex;     // element index of each stored point, listCapacity entries
static int32_t* clearedIndex;   // element index of each cleared point, listCapacity entries
static int32_t clearedCount;    // entries of clearedIndex in use
static uint64_t* sortEntries;   // pixel (high half) and index (low half) of each store, in plot order
static uint64_t* sortedEntries; // the same entries in block order
static int32_t listCapacity;    // room reserved by reserveStoreLists
static int32_t drawnCount;      // entries of drawnIndex in use
static const void* drawnBuffer; // the buffer they were stored in; null when the list is incomplete

// The last plot's stores grouped by value for the display. Inside the drawing area a point's value
// is its element's, so an element stored twice holds one value and its shade is a group's key. A
// point beside the area that lands on an element of it anyway (the right edge's column, wrapped
// over to the next row) is shaded by where it fell: each such element is given again at the end,
// a group of its own with the value the frame holds, so that the groups drawn in order end as the
// frame does. A plot with more of them than kMostWrapped leaves its stores ungrouped.
constexpr int kMostWrapped = 16;                // wrapped stores a plot may have and still be grouped
static uint8_t* drawnShade;                     // the shade of each store, in plot order
static int32_t* groupedIndex;                   // the stores' elements by shade, then the wrapped ones
static int32_t groupEnd[256 + kMostWrapped];    // where each group ends in groupedIndex
static uint32_t groupPixel[256 + kMostWrapped]; // each group's pixel
static int groupCount;                          // groups of the last plot; 0 when its stores are not grouped
static int32_t wrappedIndex[kMostWrapped];      // the elements of the pass's wrapped stores
static int wrappedCount;                        // wrapped stores of the pass at hand, beyond the room too

// The change record of one frame buffer: each clear and each plot gives what the buffer holds a new
// serial, and the two lists tell every element that changed since the serial recordFrom.
static uint64_t lastSerial;      // the last serial given, process-wide, so that none is given twice
static const void* recordBuffer; // the buffer the record describes
static uint64_t recordSerial;    // what it holds now
static uint64_t recordFrom;      // what it held before the clear and plot that the lists tell; 0 when unknown
static bool recordBlank;         // the buffer holds no stores since its last clear

constexpr int64_t kSortedStoresFrom = 1 << 21; // elements of a frame from which stores are sorted
constexpr int kStoreBlocks = 256;              // blocks of the frame the stores are sorted into
static int32_t blockFirst[kStoreBlocks];       // counts, then first positions, of each block

bool reserveStoreLists(int32_t pointCount)
{
    drawnIndex = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * pointCount));
    clearedIndex = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * pointCount));
    sortEntries = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * pointCount));
    sortedEntries = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * pointCount));
    drawnShade = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(pointCount)));
    groupedIndex =
        static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (static_cast<size_t>(pointCount) + kMostWrapped)));
    if (!drawnIndex || !clearedIndex || !sortEntries || !sortedEntries || !drawnShade || !groupedIndex)
        return false;
    listCapacity = pointCount;
    return true;
}

void releaseStoreLists()
{
    std::free(drawnIndex);
    std::free(clearedIndex);
    std::free(sortEntries);
    std::free(sortedEntries);
    std::free(drawnShade);
    std::free(groupedIndex);
    drawnShade = nullptr;
    groupedIndex = nullptr;
    groupCount = 0;
    drawnIndex = nullptr;
    clearedIndex = nullptr;
    clearedCount = 0;
    sortEntries = nullptr;
    sortedEntries = nullptr;
    listCapacity = 0;
    drawnBuffer = nullptr;
    drawnCount = 0;
    recordBuffer = nullptr;
    recordFrom = 0;
}

StoreMode chooseStoreMode(int32_t points)
{
    if (points > listCapacity)
        return StoreDirect;
    return drawArea.pixelCount >= kSortedStoresFrom ? StoreSorted : StoreListed;
}

// What the buffer holds from now on is new: changes since what it held are told by the lists when
// known says so.
static void newContents(const void* pixels, bool known, bool blank)
{
    recordFrom = known && recordBuffer == pixels ? recordSerial : 0;
    recordBuffer = pixels;
    recordSerial = ++lastSerial;
    recordBlank = blank;
}

bool clearingStored(const void* pixels, const int32_t*& listed, int32_t& count)
{
    if (drawnBuffer != pixels)
        return false;
    int32_t* const cleared = drawnIndex;
    drawnIndex = clearedIndex;
    clearedIndex = cleared;
    clearedCount = drawnCount;
    drawnCount = 0;
    groupCount = 0;
    newContents(pixels, true, true);
    listed = clearedIndex;
    count = clearedCount;
    return true;
}

// The caller zeroed the whole buffer: nothing is stored, and what changed is not known.
static void forgetStored(const void* pixels)
{
    drawnBuffer = pixels;
    drawnCount = 0;
    clearedCount = 0;
    groupCount = 0;
    newContents(pixels, false, true);
}

template <typename Pixel> void clearStored(Pixel* pixels)
{
    if (pixels == nullptr)
        return;
    const int32_t* listed = nullptr;
    int32_t count = 0;
    if (clearingStored(pixels, listed, count)) {
        for (int32_t i = 0; i < count; i++)
            pixels[listed[i]] = 0;
        return;
    }
    if (drawArea.pixelCount > 0)
        std::memset(pixels, 0, sizeof(Pixel) * static_cast<size_t>(drawArea.pixelCount));
    forgetStored(pixels);
}

StoreRecord storeRecord(const void* pixels)
{
    StoreRecord record = {};
    if (pixels == nullptr || pixels != recordBuffer)
        return record;
    record.serial = recordSerial;
    record.since = recordFrom;
    if (recordFrom != 0) {
        record.cleared = clearedIndex;
        record.clearedCount = clearedCount;
        record.stored = drawnIndex;
        record.storedCount = recordBlank ? 0 : drawnCount;
        if (!recordBlank && groupCount > 0)
            record.groups = {groupedIndex, groupEnd, groupPixel, groupCount};
    }
    return record;
}

// A frame element's block: the frame split into at most kStoreBlocks runs of whole elements.
static int blockShift()
{
    int shift = 0;
    while ((static_cast<int64_t>(drawArea.pixelCount) >> shift) >= kStoreBlocks)
        shift++;
    return shift;
}

// Stores the listed points sorted by block, keeping their order within a block so that the last
// point in a pixel still wins; the sorted indices are then the list that clearing walks. Each entry's
// rank within its block is noted while counting, so that placing it reads the counts and never
// writes them: a placement that had to wait for the one before would cost more than it saves.
template <typename Pixel> static void storeSorted(Pixel* pixels, int32_t stored, int shift)
{
    const uint64_t* const entries = sortEntries;
    int32_t* const rank = drawnIndex;
    std::memset(blockFirst, 0, sizeof(blockFirst));
    for (int32_t i = 0; i < stored; i++)
        rank[i] = blockFirst[static_cast<uint32_t>(entries[i]) >> shift]++;
    int32_t position = 0;
    for (int b = 0; b < kStoreBlocks; b++) {
        const int32_t count = blockFirst[b];
        blockFirst[b] = position;
        position += count;
    }
    uint64_t* const sorted = sortedEntries;
    for (int32_t i = 0; i < stored; i++)
        sorted[blockFirst[static_cast<uint32_t>(entries[i]) >> shift] + rank[i]] = entries[i];
    for (int32_t i = 0; i < stored; i++) {
        const uint64_t entry = sorted[i];
        const uint32_t index = static_cast<uint32_t>(entry);
        pixels[index] = static_cast<Pixel>(entry >> 32);
        rank[i] = static_cast<int32_t>(index);
    }
}

// Groups the stores of a pass by their shade, in plot order within a group: a count of each shade,
// then each store placed after the groups before its own; then each wrapped element with the value
// the frame ends with.
template <typename Pixel> static void groupStores(const Pixel* pixels, const Pixel* packed, int32_t stored, bool sorted)
{
    int32_t next[256] = {};
    for (int32_t i = 0; i < stored; i++)
        next[drawnShade[i]]++;
    int32_t position = 0;
    groupCount = 0;
    for (int shade = 0; shade < 256; shade++) {
        const int32_t count = next[shade];
        next[shade] = position;
        position += count;
        if (count > 0) {
            groupPixel[groupCount] = packed[shade];
            groupEnd[groupCount++] = position;
        }
    }
    for (int32_t i = 0; i < stored; i++) {
        const int32_t index = sorted ? static_cast<int32_t>(static_cast<uint32_t>(sortEntries[i])) : drawnIndex[i];
        groupedIndex[next[drawnShade[i]]++] = index;
    }
    for (int k = 0; k < wrappedCount; k++) {
        groupedIndex[position++] = wrappedIndex[k];
        groupPixel[groupCount] = pixels[wrappedIndex[k]];
        groupEnd[groupCount++] = position;
    }
}

template <typename Pixel> void finishStores(StoreMode mode, Pixel* pixels, const Pixel* packed, int32_t stored)
{
    const bool onBlank = pixels != nullptr && recordBuffer == pixels && recordBlank;
    drawnCount = stored;
    drawnBuffer = mode != StoreDirect ? pixels : nullptr;
    groupCount = 0;
    if (mode == StoreSorted)
        storeSorted(pixels, stored, blockShift());
    if (mode != StoreDirect && pixels != nullptr && wrappedCount <= kMostWrapped)
        groupStores(pixels, packed, stored, mode == StoreSorted);
    wrappedCount = 0;
    if (pixels == nullptr)
        return;
    // A plot onto the black of a listed clear adds its own list to the clear's; any other leaves
    // the change unknown.
    const uint64_t from = recordFrom;
    newContents(pixels, false, false);
    if (onBlank && mode != StoreDirect)
        recordFrom = from;
}

// Stores the points of one chunk whose index lies in the frame, each as the packed pixel of its
// intensity; returns the new number of listed points.
template <typename Pixel, bool Lighting, StoreMode Mode>
static int32_t storeChunkAs(const StoreArea<Pixel>& area, const int32_t* columns, const int32_t* rows, int32_t chunk,
                            int32_t stored)
{
    Pixel* const pixels = area.pixels;
    int32_t* const listedIndex = drawnIndex;
    uint8_t* const listedShade = drawnShade;
    uint64_t* const entries = sortEntries;
    const int32_t count = area.count;
    const int width = area.width;
    const int height = area.height;
    const int base = area.base;
    const Pixel* const packed = area.packed;
    const int unshaded = base & 0xFF;
    const auto put = [&](int32_t index, int shade) {
        const Pixel value = packed[shade];
        if constexpr (Mode == StoreSorted) {
            listedShade[stored] = static_cast<uint8_t>(shade);
            entries[stored++] = (static_cast<uint64_t>(value) << 32) | static_cast<uint32_t>(index);
        } else {
            pixels[index] = value;
            if constexpr (Mode == StoreListed) {
                listedShade[stored] = static_cast<uint8_t>(shade);
                listedIndex[stored++] = index;
            }
        }
    };
    for (int32_t j = 0; j < chunk; j++) {
        const int32_t column = columns[j];
        const int32_t row = rows[j];
        // A point inside the area has an index that 32 bits hold and shades the tables hold; any
        // other point takes the wide way, and only its index decides whether it is stored.
        if (static_cast<uint32_t>(row) < static_cast<uint32_t>(height)
            && static_cast<uint32_t>(column) < static_cast<uint32_t>(width)) {
            const int32_t index = row * width + column;
            if constexpr (Lighting)
                put(index, (rowShade[row] + columnShade[column]) >> 1);
            else
                put(index, unshaded);
        } else {
            if (column == kNoPosition || row == kNoPosition)
                continue;
            const int64_t index = static_cast<int64_t>(row) * width + column;
            if (index < 0 || index >= count)
                continue;
            if (wrappedCount < kMostWrapped)
                wrappedIndex[wrappedCount] = static_cast<int32_t>(index);
            wrappedCount++;
            if constexpr (Lighting)
                put(static_cast<int32_t>(index),
                    (shadeAt(base, row, height / 2) + shadeAt(base, column, width / 2)) / 2);
            else
                put(static_cast<int32_t>(index), unshaded);
        }
    }
    return stored;
}

template <typename Pixel, bool Lighting>
static int32_t storeChunkIn(StoreMode mode, const StoreArea<Pixel>& area, const int32_t* columns, const int32_t* rows,
                            int32_t chunk, int32_t stored)
{
    switch (mode) {
    case StoreDirect:
        return storeChunkAs<Pixel, Lighting, StoreDirect>(area, columns, rows, chunk, stored);
    case StoreListed:
        return storeChunkAs<Pixel, Lighting, StoreListed>(area, columns, rows, chunk, stored);
    case StoreSorted:
        return storeChunkAs<Pixel, Lighting, StoreSorted>(area, columns, rows, chunk, stored);
    }
    return stored;
}

template <typename Pixel>
int32_t storeChunk(StoreMode mode, bool lighting, const StoreArea<Pixel>& area, const int32_t* columns,
                   const int32_t* rows, int32_t chunk, int32_t stored)
{
    if (lighting)
        return storeChunkIn<Pixel, true>(mode, area, columns, rows, chunk, stored);
    return storeChunkIn<Pixel, false>(mode, area, columns, rows, chunk, stored);
}

// The two pixel sizes the plotters store.
template int32_t storeChunk<uint32_t>(StoreMode, bool, const StoreArea<uint32_t>&, const int32_t*, const int32_t*,
                                      int32_t, int32_t);
template int32_t storeChunk<uint16_t>(StoreMode, bool, const StoreArea<uint16_t>&, const int32_t*, const int32_t*,
                                      int32_t, int32_t);
template void finishStores<uint32_t>(StoreMode, uint32_t*, const uint32_t*, int32_t);
template void finishStores<uint16_t>(StoreMode, uint16_t*, const uint16_t*, int32_t);
template void clearStored<uint32_t>(uint32_t*);
template void clearStored<uint16_t>(uint16_t*);
