// Owns the bounds pass and the points it keeps: the box of one frame's points, measured while the
// last frame's stores are cleared in the time each step waits for the one before.
#include "engine/bounds.h"

#include <cstdlib>

#include "engine/chain.h"
#include "engine/stores.h"
#include "settings/settings.h"

PlotBounds plotBounds; // the box of the last bounds pass

// The kept points; the pointers are the writable ones behind keptX and keptY.
static float* pointsX;  // x of each point
static float* pointsY;  // y of each point
const float* keptX;     // pointsX, for the plot pass
const float* keptY;     // pointsY, for the plot pass
int32_t keptCapacity;   // room in pointsX and pointsY
int32_t keptCount = -1; // points of the last pass, -1 for none
IfsFigure keptFigure;   // their figure
uint32_t keptEndState;  // the generator's state after them

int32_t plotPointCount()
{
    const int32_t points = 200 * static_cast<int32_t>(saverSettings.quality.value);
    return points > 0 ? points : 0;
}

bool reserveKeptPoints(int32_t pointCount)
{
    pointsX = static_cast<float*>(std::malloc(sizeof(float) * pointCount));
    pointsY = static_cast<float*>(std::malloc(sizeof(float) * pointCount));
    keptX = pointsX;
    keptY = pointsY;
    if (!pointsX || !pointsY)
        return false;
    keptCapacity = pointCount;
    return true;
}

void releaseKeptPoints()
{
    std::free(pointsX);
    std::free(pointsY);
    pointsX = nullptr;
    pointsY = nullptr;
    keptX = nullptr;
    keptY = nullptr;
    keptCapacity = 0;
    keptCount = -1;
}

// The bounds pass. Given a frame, the clear of the elements the last plot stored in it goes along,
// one store a step: each step waits for the one before, and the stores fill that wait.
template <typename Pixel> static void boundsPass(const IfsFigure& figure, Pixel* clearing)
{
    const int32_t points = plotPointCount();
    const int32_t* listed = nullptr;
    int32_t clears = 0;
    if (clearing && !clearingStored(clearing, listed, clears))
        clearStored(clearing);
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
    const bool keep = points <= keptCapacity;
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
            pointsX[i] = x;
            pointsY[i] = y;
        }
        if (i < clears)
            clearing[listed[i]] = 0;
    }
    for (int32_t i = points; i < clears; i++)
        clearing[listed[i]] = 0;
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
