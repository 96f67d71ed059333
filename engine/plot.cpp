// Owns the bounds pass and the two plotters, plus what lets a frame be plotted and cleared cheaply:
// the points of the last bounds pass, kept for its plot pass, and the list of pixels the plot stored.
#include "engine/plot.h"

#include <cstdlib>
#include <cstring>

#include "engine/random.h"
#include "settings/settings.h"

PlotBounds plotBounds;              // the box of the last bounds pass
DrawArea drawArea;                  // the drawing area, fixed before the first frame
ColourSigns colourSigns = {1, 1, 1}; // the colour factors of every pixel

// The points of the last bounds pass, replayed by its plot pass instead of running the chain again.
static float* keptX;              // x of each point, pointCapacity entries
static float* keptY;              // y of each point
static int32_t pointCapacity;     // room reserved by plotReserve
static int32_t keptCount;         // points of the last bounds pass, or -1 when none are kept
static IfsFigure keptFigure;      // the figure they belong to
static uint32_t keptEndState;     // the generator's state after that pass

// The elements the last plot pass stored, so that clearing touches only them.
static int32_t* drawnIndex;       // element index of each stored point, pointCapacity entries
static uint64_t* sortEntries;     // pixel (high half) and index (low half) of each store, in plot order
static uint64_t* sortedEntries;   // the same entries in block order
static int32_t drawnCount;        // entries of drawnIndex in use
static const void* drawnBuffer;   // the buffer they were stored in; null when the list is incomplete

// Stores into a frame much larger than the caches go out sorted by block of the frame, so that they
// sweep it once instead of missing the cache at every point.
constexpr int64_t kSortedStoresFrom = 1 << 21; // elements of a frame from which stores are sorted
constexpr int kStoreBlocks = 256;              // blocks of the frame the stores are sorted into
static int32_t blockFirst[kStoreBlocks];       // counts, then first positions, of each block

constexpr int32_t kPlotChunk = 256; // points scaled together before they are stored

// Lighting shades by row and column, rebuilt when the intensity base or the area changes.
constexpr int kShadeEntries = 32768 + 1;
static uint8_t rowShade[kShadeEntries]; // (B - |dy|) mod 256 for rows 0..H
static uint8_t columnShade[kShadeEntries]; // (B - |dx|) mod 256 for columns 0..W
static int shadeBase = -1;        // B the tables were made for
static int shadeWidth = -1;       // W the tables were made for
static int shadeHeight = -1;      // H the tables were made for

// The chaos-game step compiled for one figure: map choice by draw thresholds, coefficients in double.
struct ChainMaps {
    int32_t threshold[4]; // map m is taken when the draw exceeds thresholds 0..m-1 only
    DoubleMaps maps;      // the coefficients of each map
};

bool plotReserve(int32_t pointCount)
{
    constexpr int32_t kMostKeptPoints = 1 << 20; // beyond this the plot runs the chain again
    plotRelease();
    if (pointCount <= 0)
        return true;
    if (pointCount > kMostKeptPoints)
        pointCount = kMostKeptPoints;
    keptX = static_cast<float*>(std::malloc(sizeof(float) * pointCount));
    keptY = static_cast<float*>(std::malloc(sizeof(float) * pointCount));
    drawnIndex = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * pointCount));
    sortEntries = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * pointCount));
    sortedEntries = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * pointCount));
    if (!keptX || !keptY || !drawnIndex || !sortEntries || !sortedEntries) {
        plotRelease();
        return false;
    }
    pointCapacity = pointCount;
    return true;
}

void plotRelease()
{
    std::free(keptX);
    std::free(keptY);
    std::free(drawnIndex);
    std::free(sortEntries);
    std::free(sortedEntries);
    keptX = nullptr;
    keptY = nullptr;
    drawnIndex = nullptr;
    sortEntries = nullptr;
    sortedEntries = nullptr;
    pointCapacity = 0;
    keptCount = -1;
    drawnBuffer = nullptr;
    drawnCount = 0;
}

int32_t plotPointCount()
{
    const int32_t points = 200 * static_cast<int32_t>(saverSettings.quality.value);
    return points > 0 ? points : 0;
}

// The draw threshold of map m: the highest draw whose scaled value is within the running weight sum.
// The scaled draw grows with the draw, so the draws that pass form a prefix and a binary search finds it.
static int32_t drawThreshold(double sum)
{
    int32_t low = -1;
    int32_t high = 32767;
    while (low < high) {
        const int32_t middle = low + (high - low + 1) / 2;
        if (scaledDraw(middle) <= sum)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

static void compileChain(const IfsFigure& figure, ChainMaps& chain)
{
    double sum = 0.0;
    int32_t highest = -1;
    for (int m = 0; m < 4; m++) {
        sum += figure.maps[m].p;
        const int32_t threshold = drawThreshold(sum);
        // The first map whose prefix of draws holds the draw wins, so only a rising threshold matters.
        if (threshold > highest)
            highest = threshold;
        chain.threshold[m] = highest;
    }
    toDoubleMaps(figure, chain.maps);
}

// One chaos-game step, bit for bit the same as chooseMap followed by applyMap.
static inline void chainStep(const ChainMaps& chain, uint32_t& state, float& x, float& y)
{
    const int32_t draw = advanceRandom(state);
    const int m = (draw > chain.threshold[0]) + (draw > chain.threshold[1]) + (draw > chain.threshold[2])
                  + (draw > chain.threshold[3]);
    stepDoubleMaps(chain.maps, m, x, y);
}

// Zeroes the elements the last plot stored when they are known, else the whole frame.
template <typename Pixel>
static void clearPixels(Pixel* pixels)
{
    if (pixels == nullptr)
        return;
    if (drawnBuffer == pixels) {
        for (int32_t i = 0; i < drawnCount; i++)
            pixels[drawnIndex[i]] = 0;
    } else if (drawArea.pixelCount > 0) {
        std::memset(pixels, 0, sizeof(Pixel) * static_cast<size_t>(drawArea.pixelCount));
    }
    drawnBuffer = pixels;
    drawnCount = 0;
}

// The bounds pass. Given a frame, the clear of the elements the last plot stored in it goes along,
// one store a step: each step waits for the one before, and the stores fill that wait.
template <typename Pixel>
static void boundsPass(const IfsFigure& figure, Pixel* clearing)
{
    const int32_t points = plotPointCount();
    int32_t clears = 0;
    if (clearing && drawnBuffer == clearing)
        clears = drawnCount;
    else if (clearing)
        clearPixels(clearing);
    float settledX, settledY;
    settlePoint(figure, settledX, settledY);
    // The walker lives in registers: a point whose address escaped would make every step wait for a
    // store and a reload on top of its own arithmetic.
    float x = settledX, y = settledY;
    seedRandom(0);
    ChainMaps chain;
    compileChain(figure, chain);
    uint32_t state = randomState;
    float leastX = 1e10f, leastY = 1e10f;
    float greatestX = -1e10f, greatestY = -1e10f;
    const bool keep = points <= pointCapacity;
    for (int32_t i = 0; i < points; i++) {
        chainStep(chain, state, x, y);
        if (x > greatestX)
            greatestX = x;
        if (x < leastX)
            leastX = x;
        if (y > greatestY)
            greatestY = y;
        if (y < leastY)
            leastY = y;
        if (keep) {
            keptX[i] = x;
            keptY[i] = y;
        }
        if (i < clears)
            clearing[drawnIndex[i]] = 0;
    }
    for (int32_t i = points; i < clears; i++)
        clearing[drawnIndex[i]] = 0;
    if (clearing) {
        drawnBuffer = clearing;
        drawnCount = 0;
    }
    randomState = state;
    plotBounds.minX = leastX;
    plotBounds.minY = leastY;
    plotBounds.sizeX = static_cast<float>(static_cast<double>(greatestX) - leastX);
    plotBounds.sizeY = static_cast<float>(static_cast<double>(greatestY) - leastY);
    keptCount = keep ? points : -1;
    keptFigure = figure;
    keptEndState = state;
}

void measureBounds(const IfsFigure& figure)
{
    boundsPass<uint32_t>(figure, nullptr);
}

void measureBoundsClearing32(const IfsFigure& figure, FrameBuffer32& buffer)
{
    boundsPass(figure, buffer.pixels);
}

void measureBoundsClearing16(const IfsFigure& figure, FrameBuffer16& buffer)
{
    boundsPass(figure, buffer.pixels);
}

// One lighting shade: (B - |(B * position) / half - B|) mod 256, in wide integers so that no
// position can overflow; a half of 0 (an area under 2 pixels) is taken as 1.
static int shadeAt(int base, int64_t position, int half)
{
    if (half <= 0)
        half = 1;
    int64_t delta = (base * position) / half - base;
    if (delta < 0)
        delta = -delta;
    return static_cast<int>(static_cast<uint64_t>(base - delta) & 0xFFu);
}

static void prepareShades(int base)
{
    const int width = drawArea.width;
    const int height = drawArea.height;
    if (base == shadeBase && width == shadeWidth && height == shadeHeight)
        return;
    for (int row = 0; row <= height && row < kShadeEntries; row++)
        rowShade[row] = static_cast<uint8_t>(shadeAt(base, row, height / 2));
    for (int column = 0; column <= width && column < kShadeEntries; column++)
        columnShade[column] = static_cast<uint8_t>(shadeAt(base, column, width / 2));
    shadeBase = base;
    shadeWidth = width;
    shadeHeight = height;
}

uint32_t packPixel32(int intensity)
{
    const uint32_t blue = static_cast<uint32_t>(colourSigns.first * intensity) & 0xFFu;
    const uint32_t green = static_cast<uint32_t>(colourSigns.second * intensity) & 0xFFu;
    const uint32_t red = static_cast<uint32_t>(colourSigns.third * intensity) & 0xFFu;
    return (red << 16) | (green << 8) | blue;
}

uint16_t packPixel16(int intensity)
{
    const int32_t sum = 2048 * colourSigns.first * intensity + 64 * colourSigns.second * intensity
                        + colourSigns.third * intensity;
    return static_cast<uint16_t>(static_cast<uint32_t>(sum) & 0xFFFFu);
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
template <typename Pixel>
static void storeSorted(Pixel* pixels, int32_t stored, int shift)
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

// What turns a point into its column and row: the box, its divisors and the area, and whether a
// zero-sized box side puts every point in column 0 or row 0.
struct ChunkScale {
    double minX, minY, divisorX, divisorY, width, height;
    bool flatX, flatY;
};

// Two doubles, and two 32-bit integers, worked on together; each lane is the same IEEE operation or
// truncation as the scalar one.
typedef double DoublePair __attribute__((vector_size(16)));
typedef int64_t MaskPair __attribute__((vector_size(16)));
typedef int32_t IntPair __attribute__((vector_size(8)));

// A column or row that no truncation can give a usable index for: the scaled value was no number or
// lay at or beyond 2^31 either way.
constexpr int32_t kNoPosition = INT32_MIN;

// Truncates two scaled values toward zero; a value outside (-2^31, 2^31), or no number, gives
// kNoPosition, which is also what truncation gives at exactly -2^31.
static inline IntPair truncatedPair(DoublePair value)
{
    const DoublePair low = {-2147483648.0, -2147483648.0};
    const DoublePair high = {2147483648.0, 2147483648.0};
    const MaskPair usable = (value > low) & (value < high);
    return __builtin_convertvector(usable ? value : low, IntPair);
}

static inline int32_t truncatedOne(double value)
{
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return kNoPosition;
    return static_cast<int32_t>(value);
}

// The columns and rows of count points: trunc(((x - minX) / sizeX) * W) and trunc(H - ((y - minY) / sizeY) * H).
// Two points share each division instruction, which is what this loop mostly waits on. A flat side's
// zeros are written afterwards, so the loop itself carries no mask that a 32-bit build would have to
// apply lane by lane.
static void scaleChunk(const ChunkScale& scale, const float* x, const float* y, int32_t count, int32_t* columns,
                       int32_t* rows)
{
    const DoublePair minX = {scale.minX, scale.minX};
    const DoublePair minY = {scale.minY, scale.minY};
    const DoublePair divisorX = {scale.divisorX, scale.divisorX};
    const DoublePair divisorY = {scale.divisorY, scale.divisorY};
    const DoublePair width = {scale.width, scale.width};
    const DoublePair height = {scale.height, scale.height};
    int32_t j = 0;
    for (; j + 2 <= count; j += 2) {
        const DoublePair pointX = {static_cast<double>(x[j]), static_cast<double>(x[j + 1])};
        const DoublePair pointY = {static_cast<double>(y[j]), static_cast<double>(y[j + 1])};
        const IntPair column = truncatedPair(((pointX - minX) / divisorX) * width);
        const IntPair row = truncatedPair(height - ((pointY - minY) / divisorY) * height);
        std::memcpy(columns + j, &column, sizeof(column));
        std::memcpy(rows + j, &row, sizeof(row));
    }
    for (; j < count; j++) {
        columns[j] = truncatedOne(((static_cast<double>(x[j]) - scale.minX) / scale.divisorX) * scale.width);
        rows[j] = truncatedOne(scale.height - ((static_cast<double>(y[j]) - scale.minY) / scale.divisorY) * scale.height);
    }
    if (scale.flatX)
        std::memset(columns, 0, sizeof(int32_t) * static_cast<size_t>(count));
    if (scale.flatY)
        std::memset(rows, 0, sizeof(int32_t) * static_cast<size_t>(count));
}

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
    int32_t* drawnIndex;
    uint64_t* sortEntries;
    int32_t count;
    int width, height, base;
    const Pixel* packed;
};

// Stores the points of one chunk whose index lies in the frame, each as the packed pixel of its
// intensity; returns the new number of listed points.
template <typename Pixel, bool Lighting, StoreMode Mode>
static int32_t storeChunk(const StoreArea<Pixel>& area, const int32_t* columns, const int32_t* rows, int32_t chunk,
                          int32_t stored)
{
    Pixel* const pixels = area.pixels;
    int32_t* const listedIndex = area.drawnIndex;
    uint64_t* const entries = area.sortEntries;
    const int32_t count = area.count;
    const int width = area.width;
    const int height = area.height;
    const int base = area.base;
    const Pixel* const packed = area.packed;
    const Pixel unshaded = packed[base];
    const auto put = [&](int32_t index, Pixel value) {
        if constexpr (Mode == StoreSorted) {
            entries[stored++] = (static_cast<uint64_t>(value) << 32) | static_cast<uint32_t>(index);
        } else {
            pixels[index] = value;
            if constexpr (Mode == StoreListed)
                listedIndex[stored++] = index;
        }
    };
    for (int32_t j = 0; j < chunk; j++) {
        const int32_t column = columns[j];
        const int32_t row = rows[j];
        // A point inside the area's rows 0..H and columns 0..W has an index that 32 bits hold and
        // shades the tables hold; any other point takes the wide way, and only its index decides.
        if (static_cast<uint32_t>(row) <= static_cast<uint32_t>(height)
            && static_cast<uint32_t>(column) <= static_cast<uint32_t>(width)) {
            const int32_t index = row * width + column;
            if (index >= count)
                continue;
            if constexpr (Lighting)
                put(index, packed[(rowShade[row] + columnShade[column]) >> 1]);
            else
                put(index, unshaded);
        } else {
            if (column == kNoPosition || row == kNoPosition)
                continue;
            const int64_t index = static_cast<int64_t>(row) * width + column;
            if (index < 0 || index >= count)
                continue;
            if constexpr (Lighting)
                put(static_cast<int32_t>(index),
                    packed[(shadeAt(base, row, height / 2) + shadeAt(base, column, width / 2)) / 2]);
            else
                put(static_cast<int32_t>(index), unshaded);
        }
    }
    return stored;
}

template <typename Pixel, bool Lighting>
static int32_t storeChunkAs(StoreMode mode, const StoreArea<Pixel>& area, const int32_t* columns, const int32_t* rows,
                            int32_t chunk, int32_t stored)
{
    switch (mode) {
    case StoreDirect:
        return storeChunk<Pixel, Lighting, StoreDirect>(area, columns, rows, chunk, stored);
    case StoreListed:
        return storeChunk<Pixel, Lighting, StoreListed>(area, columns, rows, chunk, stored);
    case StoreSorted:
        return storeChunk<Pixel, Lighting, StoreSorted>(area, columns, rows, chunk, stored);
    }
    return stored;
}

// The plot pass shared by both pixel sizes: the same points as the bounds pass, each stored as the
// packed pixel of its intensity. Pixel is uint32_t or uint16_t, Pack the matching packPixel.
template <typename Pixel, Pixel (*Pack)(int)>
static void plotPass(const IfsFigure& figure, Pixel* pixels, int base)
{
    const int32_t points = plotPointCount();
    const bool lighting = saverSettings.on3D != 0;
    Pixel packed[256];
    for (int intensity = 0; intensity < 256; intensity++)
        packed[intensity] = Pack(intensity);
    if (lighting)
        prepareShades(base);

    const bool replay = keptCount == points && points > 0
                        && std::memcmp(&keptFigure, &figure, sizeof(IfsFigure)) == 0;
    const bool record = points <= pointCapacity && pixels != nullptr;
    const StoreMode mode = !record ? StoreDirect
                                   : (drawArea.pixelCount >= kSortedStoresFrom ? StoreSorted : StoreListed);
    const StoreArea<Pixel> area = {pixels, drawnIndex, sortEntries, drawArea.pixelCount, drawArea.width,
                                   drawArea.height, base, packed};

    ChainMaps chain;
    float x = 0.0f, y = 0.0f;
    uint32_t state = keptEndState;
    if (!replay) {
        float settledX, settledY;
        settlePoint(figure, settledX, settledY);
        x = settledX;
        y = settledY;
        seedRandom(0);
        compileChain(figure, chain);
        state = randomState;
    }

    // Points go through in chunks: first their columns and rows, a loop of plain arithmetic, then
    // the shades and stores.
    const ChunkScale scale = {plotBounds.minX,
                              plotBounds.minY,
                              plotBounds.sizeX != 0.0f ? plotBounds.sizeX : 1.0,
                              plotBounds.sizeY != 0.0f ? plotBounds.sizeY : 1.0,
                              static_cast<double>(drawArea.width),
                              static_cast<double>(drawArea.height),
                              plotBounds.sizeX == 0.0f,
                              plotBounds.sizeY == 0.0f};
    float chainX[kPlotChunk], chainY[kPlotChunk];
    int32_t columns[kPlotChunk], rows[kPlotChunk];
    int32_t stored = 0;
    for (int32_t first = 0; first < points; first += kPlotChunk) {
        const int32_t chunk = points - first < kPlotChunk ? points - first : kPlotChunk;
        const float* chunkX = keptX + first;
        const float* chunkY = keptY + first;
        if (!replay) {
            for (int32_t j = 0; j < chunk; j++) {
                chainStep(chain, state, x, y);
                chainX[j] = x;
                chainY[j] = y;
            }
            chunkX = chainX;
            chunkY = chainY;
        }
        if (pixels == nullptr)
            continue;
        scaleChunk(scale, chunkX, chunkY, chunk, columns, rows);
        if (lighting)
            stored = storeChunkAs<Pixel, true>(mode, area, columns, rows, chunk, stored);
        else
            stored = storeChunkAs<Pixel, false>(mode, area, columns, rows, chunk, stored);
    }
    randomState = state;
    drawnCount = stored;
    drawnBuffer = record ? pixels : nullptr;
    if (mode == StoreSorted)
        storeSorted(pixels, stored, blockShift());
}

void plotFigure32(const IfsFigure& figure, FrameBuffer32& buffer)
{
    const int base = static_cast<uint8_t>(saverSettings.brightness.value);
    plotPass<uint32_t, packPixel32>(figure, buffer.pixels, base);
}

void plotFigure16(const IfsFigure& figure, FrameBuffer16& buffer)
{
    const int base = static_cast<uint8_t>(saverSettings.brightness.value / 8);
    plotPass<uint16_t, packPixel16>(figure, buffer.pixels, base);
}

void clearFrame32(FrameBuffer32& buffer)
{
    clearPixels(buffer.pixels);
}

void clearFrame16(FrameBuffer16& buffer)
{
    clearPixels(buffer.pixels);
}
