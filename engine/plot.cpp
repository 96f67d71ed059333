// Owns the bounds pass and the two plotters, plus what lets a frame be plotted and cleared cheaply:
// the points of the last bounds pass, kept for its plot pass, and the list of pixels the plot stored.
#include "engine/plot.h"

#include <cstdlib>
#include <cstring>
#include <utility>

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
static uint32_t* drawnValue;      // the packed pixel stored there
static int32_t* spareIndex;       // room to sort drawnIndex into
static uint32_t* spareValue;      // room to sort drawnValue into
static int32_t drawnCount;        // entries of drawnIndex in use
static const void* drawnBuffer;   // the buffer they were stored in; null when the list is incomplete

// Stores into a frame much larger than the caches go out sorted by block of the frame, so that they
// sweep it once instead of missing the cache at every point.
constexpr int64_t kSortedStoresFrom = 1 << 21; // elements of a frame from which stores are sorted
constexpr int kStoreBlocks = 256;              // blocks of the frame the stores are sorted into
static int32_t blockStart[kStoreBlocks + 1];   // counts, then first positions, of each block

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
    double a[5], b[5], c[5], d[5], e[5], f[5];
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
    drawnValue = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * pointCount));
    spareIndex = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * pointCount));
    spareValue = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * pointCount));
    if (!keptX || !keptY || !drawnIndex || !drawnValue || !spareIndex || !spareValue) {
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
    std::free(drawnValue);
    std::free(spareIndex);
    std::free(spareValue);
    keptX = nullptr;
    keptY = nullptr;
    drawnIndex = nullptr;
    drawnValue = nullptr;
    spareIndex = nullptr;
    spareValue = nullptr;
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
    for (int m = 0; m < 5; m++) {
        const IfsMap& map = figure.maps[m];
        chain.a[m] = map.a;
        chain.b[m] = map.b;
        chain.c[m] = map.c;
        chain.d[m] = map.d;
        chain.e[m] = map.e;
        chain.f[m] = map.f;
    }
}

// One chaos-game step, bit for bit the same as chooseMap followed by applyMap.
static inline void chainStep(const ChainMaps& chain, uint32_t& state, float& x, float& y)
{
    const int32_t draw = advanceRandom(state);
    const int m = (draw > chain.threshold[0]) + (draw > chain.threshold[1]) + (draw > chain.threshold[2])
                  + (draw > chain.threshold[3]);
    const double oldX = x;
    const double oldY = y;
    x = static_cast<float>((chain.a[m] * oldX + chain.b[m] * oldY) + chain.e[m]);
    y = static_cast<float>((chain.c[m] * oldX + chain.d[m] * oldY) + chain.f[m]);
}

void measureBounds(const IfsFigure& figure)
{
    const int32_t points = plotPointCount();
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

// A scaled coordinate truncated toward zero, or false when it is no number or beyond any index.
static inline bool truncated(double value, int64_t& position)
{
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return false;
    position = static_cast<int64_t>(value);
    return true;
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

// Stores the recorded points sorted by block, keeping their order within a block so that the last
// point in a pixel still wins; the sorted list is then the one that clearing walks.
template <typename Pixel>
static void storeSorted(Pixel* pixels, int32_t stored, int shift)
{
    for (int b = 0; b < kStoreBlocks; b++)
        blockStart[b + 1] += blockStart[b];
    for (int32_t i = 0; i < stored; i++) {
        const int32_t to = blockStart[drawnIndex[i] >> shift]++;
        spareIndex[to] = drawnIndex[i];
        spareValue[to] = drawnValue[i];
    }
    std::swap(drawnIndex, spareIndex);
    std::swap(drawnValue, spareValue);
    for (int32_t i = 0; i < stored; i++)
        pixels[drawnIndex[i]] = static_cast<Pixel>(drawnValue[i]);
}

// The plot pass shared by both pixel sizes: the same points as the bounds pass, each stored as the
// packed pixel of its intensity. Pixel is uint32_t or uint16_t, Pack the matching packPixel.
template <typename Pixel, Pixel (*Pack)(int)>
static void plotPass(const IfsFigure& figure, Pixel* pixels, int base)
{
    const int32_t points = plotPointCount();
    const bool lighting = saverSettings.on3D != 0;
    const int width = drawArea.width;
    const int height = drawArea.height;
    const int64_t count = drawArea.pixelCount;
    Pixel packed[256];
    for (int intensity = 0; intensity < 256; intensity++)
        packed[intensity] = Pack(intensity);
    if (lighting)
        prepareShades(base);

    const double minX = plotBounds.minX;
    const double minY = plotBounds.minY;
    const double sizeX = plotBounds.sizeX;
    const double sizeY = plotBounds.sizeY;
    const bool replay = keptCount == points && points > 0
                        && std::memcmp(&keptFigure, &figure, sizeof(IfsFigure)) == 0;
    const bool record = points <= pointCapacity && pixels != nullptr;
    const bool sorted = record && count >= kSortedStoresFrom;
    const int shift = blockShift();
    if (sorted)
        std::memset(blockStart, 0, sizeof(blockStart));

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

    // Points go through in chunks: first their scaled positions, a loop of plain arithmetic, then
    // the truncations, shades and stores. A zero-sized box (every point on one line) puts every
    // point in column 0 or row 0, whatever the scaling gave.
    const double divisorX = sizeX != 0.0 ? sizeX : 1.0;
    const double divisorY = sizeY != 0.0 ? sizeY : 1.0;
    double scaledX[kPlotChunk], scaledY[kPlotChunk];
    int32_t stored = 0;
    for (int32_t first = 0; first < points; first += kPlotChunk) {
        const int32_t chunk = points - first < kPlotChunk ? points - first : kPlotChunk;
        for (int32_t j = 0; j < chunk; j++) {
            if (replay) {
                x = keptX[first + j];
                y = keptY[first + j];
            } else {
                chainStep(chain, state, x, y);
            }
            scaledX[j] = ((static_cast<double>(x) - minX) / divisorX) * width;
            scaledY[j] = height - ((static_cast<double>(y) - minY) / divisorY) * height;
        }
        for (int32_t j = 0; j < chunk; j++) {
            int64_t column = 0;
            int64_t row = 0;
            if (sizeX != 0.0 && !truncated(scaledX[j], column))
                continue;
            if (sizeY != 0.0 && !truncated(scaledY[j], row))
                continue;
            const int64_t index = row * width + column;
            if (index < 0 || index >= count || pixels == nullptr)
                continue;
            int intensity = base;
            if (lighting) {
                const int shadeY = row >= 0 && row <= height ? rowShade[row] : shadeAt(base, row, height / 2);
                const int shadeX = column >= 0 && column <= width ? columnShade[column]
                                                                  : shadeAt(base, column, width / 2);
                intensity = (shadeY + shadeX) / 2;
            }
            if (sorted) {
                blockStart[(index >> shift) + 1]++;
                drawnIndex[stored] = static_cast<int32_t>(index);
                drawnValue[stored++] = packed[intensity];
            } else {
                pixels[index] = packed[intensity];
                if (record)
                    drawnIndex[stored++] = static_cast<int32_t>(index);
            }
        }
    }
    randomState = state;
    drawnCount = stored;
    drawnBuffer = record ? pixels : nullptr;
    if (sorted)
        storeSorted(pixels, stored, shift);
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

void clearFrame32(FrameBuffer32& buffer)
{
    clearPixels(buffer.pixels);
}

void clearFrame16(FrameBuffer16& buffer)
{
    clearPixels(buffer.pixels);
}
