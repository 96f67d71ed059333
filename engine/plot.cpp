// Owns the plot pass and the two plotters, the choice between them by a frame's depth, the drawing area and the colour factors, and what a
// plotter reserves: the pieces it is made of each have a file of their own (the compiled chain in
// chain.cpp, the bounds pass and its kept points in bounds.cpp, the shades and the packing in
// shade.cpp, the scaling in scale.cpp, the store strategies and the clear list in stores.cpp).
#include "engine/plot.h"

#include <cstring>

#include "engine/bounds.h"
#include "engine/chain.h"
#include "engine/scale.h"
#include "engine/shade.h"
#include "engine/stores.h"
#include "settings/settings.h"

DrawArea drawArea;                   // the drawing area, fixed before the first frame
ColourSigns colourSigns = {1, 1, 1}; // the colour factors of every pixel

constexpr int32_t kPlotChunk = 256; // points scaled together before they are stored

bool plotReserve(int32_t pointCount)
{
    constexpr int32_t kMostKeptPoints = 1 << 20; // beyond this the plot runs the chain again
    plotRelease();
    if (pointCount <= 0)
        return true;
    if (pointCount > kMostKeptPoints)
        pointCount = kMostKeptPoints;
    const bool kept = reserveKeptPoints(pointCount);
    const bool listed = reserveStoreLists(pointCount);
    if (!kept || !listed) {
        plotRelease();
        return false;
    }
    return true;
}

void plotRelease()
{
    releaseKeptPoints();
    releaseStoreLists();
}

// The plot pass shared by both pixel sizes: the same points as the bounds pass, each stored as the
// packed pixel of its intensity. Pixel is uint32_t or uint16_t, Pack the matching packPixel.
template <typename Pixel, Pixel (*Pack)(int)> static void plotPass(const IfsFigure& figure, Pixel* pixels, int base)
{
    const int32_t points = plotPointCount();
    const bool lighting = saverSettings.on3D != 0;
    Pixel packed[256];
    for (int intensity = 0; intensity < 256; intensity++)
        packed[intensity] = Pack(intensity);
    if (lighting)
        prepareShades(base);

    const bool replay = keptCount == points && points > 0 && std::memcmp(&keptFigure, &figure, sizeof(IfsFigure)) == 0;
    const StoreMode mode = pixels != nullptr ? chooseStoreMode(points) : StoreDirect;
    const StoreArea<Pixel> area = {pixels, drawArea.pixelCount, drawArea.width, drawArea.height, base, packed};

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
    const ChunkScale scale = chunkScale();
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
        stored = storeChunk(mode, lighting, area, columns, rows, chunk, stored);
    }
    randomState = state;
    finishStores(mode, pixels, packed, stored);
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
    clearStored(buffer.pixels);
}

void clearFrame16(FrameBuffer16& buffer)
{
    clearStored(buffer.pixels);
}

// The one place that picks the 32-bit or the 16-bit twin of each pass.
void plotFigure(const IfsFigure& figure, PlotFrame frame)
{
    FrameBuffer32 buffer32 = {static_cast<uint32_t*>(frame.pixels)};
    FrameBuffer16 buffer16 = {static_cast<uint16_t*>(frame.pixels)};
    if (frame.depth32)
        plotFigure32(figure, buffer32);
    else
        plotFigure16(figure, buffer16);
}

void clearFrame(PlotFrame frame)
{
    FrameBuffer32 buffer32 = {static_cast<uint32_t*>(frame.pixels)};
    FrameBuffer16 buffer16 = {static_cast<uint16_t*>(frame.pixels)};
    if (frame.depth32)
        clearFrame32(buffer32);
    else
        clearFrame16(buffer16);
}

void drawFigure(const IfsFigure& figure, PlotFrame frame, bool clearing)
{
    FrameBuffer32 buffer32 = {static_cast<uint32_t*>(frame.pixels)};
    FrameBuffer16 buffer16 = {static_cast<uint16_t*>(frame.pixels)};
    if (clearing && frame.depth32)
        measureBoundsClearing32(figure, buffer32);
    else if (clearing)
        measureBoundsClearing16(figure, buffer16);
    else
        measureBounds(figure);
    plotFigure(figure, frame);
}
