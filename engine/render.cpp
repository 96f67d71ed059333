// Owns the render loop: its set-up, the frame loop with the morph schedule, and its tear-down.
// It reaches the screen only through the presentation seam, and the clock only through clockSeconds.
#include "engine/render.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "display/memory.h"
#include "display/present.h"
#include "display/video.h"
#include "engine/clock.h"
#include "engine/colour.h"
#include "engine/morph.h"
#include "engine/plot.h"
#include "engine/random.h"
#include "engine/stores.h"
#include "settings/settings.h"

// Whether the loop goes on, and how far it has come.
std::atomic<bool> keepRunning{true}; // set at start; cleared by whatever ends the run
int64_t framesShown;                 // frames flipped since the set-up
int64_t frameLimit;                  // the run's budget of frames, 0 for none

// The morph in progress.
static IfsFigure morphTarget; // the shape the morph moves to
static IfsFigure morphStart;  // the shape the morph starts from
IfsFigure shownFigure;        // the blend of the current frame
float morphFraction;          // position within the morph
float morphStep;              // added to morphFraction after each frame
int16_t deformationCount;     // deformations since the last change of figure

// The figure history.
uint8_t currentFigure;                      // catalogue index in use
static uint8_t recentFigures[kFigureCount]; // most recent first

// The frame's place and size on the screen.
int32_t drawLeft;   // left edge of the drawing area
int32_t drawTop;    // top edge of the drawing area
int32_t frameBytes; // bytes uploaded per frame

// What the frame buffer holds now, so that a frame identical to the last one is not plotted again.
static bool frameHeld;        // the buffer holds the last plotted frame, not yet cleared
static IfsFigure heldFigure;  // the figure of that frame
static ColourSigns heldSigns; // its colour factors
static uint32_t heldEndState; // the generator's state after its passes

// A frame's bytes are handed over in one 32-bit count: a larger drawing area is made smaller.
constexpr int64_t kMaxFrameBytes = std::numeric_limits<int32_t>::max();

// A stored setting beyond the range the loop can use is taken as the nearer usable end: a drawing
// area of 10..100 % of the screen, and a history that always leaves one figure to choose.
static int usableZoom()
{
    const int zoom = saverSettings.zoom.value;
    return zoom < 10 ? 10 : (zoom > 100 ? 100 : zoom);
}

static int usableHistory()
{
    const int history = saverSettings.countNotReplay.value;
    return history > kFigureCount - 1 ? kFigureCount - 1 : history;
}

// The step of the move into a new figure; with no steps left (a stored count of -1 or below) the
// move is a single jump, as the unbounded quotient of 1 / 0 would make it.
static float movingStep()
{
    const int divisor = saverSettings.countStepMorphing.value + 1;
    if (divisor <= 0)
        return std::numeric_limits<float>::infinity();
    return static_cast<float>(1.0 / divisor);
}

static bool recentlyShown(int figure)
{
    const int history = usableHistory();
    for (int k = 0; k < history; k++) {
        if (recentFigures[k] == figure)
            return true;
    }
    return false;
}

static void changeFigure()
{
    for (int k = kFigureCount - 1; k >= 1; k--)
        recentFigures[k] = recentFigures[k - 1];
    recentFigures[0] = currentFigure;
    seedRandom(static_cast<uint32_t>(clockSeconds()));
    int candidate;
    do {
        candidate = nextRandom() % kFigureCount;
    } while (recentlyShown(candidate));
    currentFigure = static_cast<uint8_t>(candidate);
    morphStart = morphTarget;
    morphTarget = kFigureCatalogue[currentFigure];
    if (saverSettings.onColor)
        chooseColourSigns();
}

static void advanceMorph()
{
    const double sum = static_cast<double>(morphFraction) + morphStep;
    morphFraction = static_cast<float>(sum);
    if (sum <= 1.0)
        return;
    morphStep = 1.0f;
    morphFraction = 0.0f;
    if (deformationCount <= saverSettings.lifeTimeOneFig.value) {
        morphStart = morphTarget;
        deformFigure(morphTarget, morphStart);
        deformationCount = static_cast<int16_t>(deformationCount + 1);
    } else {
        changeFigure();
        morphStep = movingStep();
        deformationCount = 0;
    }
}

// The drawing area at zoom percent of the screen; one whose frame would not fit kMaxFrameBytes is
// shrunk, keeping its shape as near as whole pixels allow, and stays centred on the screen.
static void placeDrawArea(int screenWidth, int screenHeight, int zoom, int bytesPerPixel)
{
    int64_t width = int64_t{screenWidth} * zoom / 100;
    int64_t height = int64_t{screenHeight} * zoom / 100;
    const int64_t maxPixels = kMaxFrameBytes / (bytesPerPixel > 0 ? bytesPerPixel : 1);
    if (width * height > maxPixels) {
        const double scale = std::sqrt(static_cast<double>(maxPixels) / (static_cast<double>(width) * height));
        width = static_cast<int64_t>(width * scale);
        height = static_cast<int64_t>(height * scale);
        while (width * height > maxPixels) {
            if (width >= height)
                width--;
            else
                height--;
        }
    }
    drawArea.width = static_cast<int16_t>(width);
    drawArea.height = static_cast<int16_t>(height);
    drawArea.pixelCount = static_cast<int32_t>(width * height);
    drawLeft = (screenWidth - drawArea.width) / 2;
    drawTop = (screenHeight - drawArea.height) / 2;
    frameBytes = static_cast<int32_t>(int64_t{drawArea.pixelCount} * bytesPerPixel);
}

// Both flip buffers black over the whole screen, so the border around the drawing area stays black.
static void clearScreen(int width, int height, int bitsPerPixel)
{
    const size_t pixelBytes = bitsPerPixel == 32 ? 4 : 2;
    const size_t pixels = width > 0 && height > 0 ? static_cast<size_t>(width) * height : 0;
    void* black = std::calloc(pixels ? pixels : 1, pixelBytes);
    if (!black)
        return;
    void* bitmap = presentMakeBitmap(width, height, bitsPerPixel, black);
    const int64_t bytes = static_cast<int64_t>(pixels) * static_cast<int64_t>(pixelBytes);
    presentUpload(bitmap, frameRecord(black, width, height, bitsPerPixel,
                                      static_cast<int32_t>(bytes < kMaxFrameBytes ? bytes : kMaxFrameBytes)));
    for (int i = 0; i < 2; i++) {
        presentBlit(bitmap, 0, 0, width, height);
        presentFlip();
    }
    std::free(black);
    presentFreeBitmap(bitmap);
}

// Plots shownFigure unless the buffer already holds exactly that frame; the bounds, the buffer and
// the generator end as a fresh bounds pass and plot pass would leave them.
static void drawFrame(void* pixels, bool depth32)
{
    if (frameHeld && std::memcmp(&heldFigure, &shownFigure, sizeof(IfsFigure)) == 0
        && std::memcmp(&heldSigns, &colourSigns, sizeof(ColourSigns)) == 0) {
        randomState = heldEndState;
        return;
    }
    // The last frame's points are cleared inside the bounds pass, in the time its steps wait.
    drawFigure(shownFigure, {pixels, depth32}, frameHeld);
    frameHeld = true;
    heldFigure = shownFigure;
    heldSigns = colourSigns;
    heldEndState = randomState;
}

PresentFrame frameRecord(const void* pixels, int width, int height, int bitsPerPixel, int32_t byteCount)
{
    const StoreRecord record = storeRecord(pixels);
    return {pixels,
            width,
            height,
            bitsPerPixel,
            byteCount,
            record.serial,
            record.since,
            record.cleared,
            record.clearedCount,
            record.stored,
            record.storedCount,
            record.groups};
}

// One frame: the blend of the morph drawn (unless the buffer holds it), shown and counted, the
// budget checked and the morph moved on. The buffer is cleared when the next different frame is
// drawn into it: a frame that shows the same picture again (every deformed shape is shown twice)
// then costs nothing.
static void showFrame(void* pixels, void* frameBitmap, bool depth32)
{
    blendFigures(shownFigure, morphStart, morphTarget, morphFraction);
    if (pixels) {
        drawFrame(pixels, depth32);
        presentUpload(frameBitmap, frameRecord(pixels, drawArea.width, drawArea.height, depth32 ? 32 : 16, frameBytes));
    }
    presentBlit(frameBitmap, drawLeft, drawTop, drawArea.width, drawArea.height);
    presentFlip();
    framesShown++;
    clockFramesShown(framesShown);
    if (frameLimit > 0 && framesShown >= frameLimit)
        keepRunning.store(false, std::memory_order_relaxed);
    advanceMorph();
}

// Whether the next frame shows what the buffer holds, which is on the screen now. The last frame
// of the budget is never quiet: the run ends when it is due.
static bool nextFrameQuiet()
{
    if (!frameHeld || (frameLimit > 0 && framesShown + 1 >= frameLimit))
        return false;
    IfsFigure next;
    blendFigures(next, morphStart, morphTarget, morphFraction);
    return std::memcmp(&heldFigure, &next, sizeof(IfsFigure)) == 0
           && std::memcmp(&heldSigns, &colourSigns, sizeof(ColourSigns)) == 0;
}

void setUpRun(const RunSetup& run)
{
    videoMode = run.screen;
    simulatedStart = run.simulatedStart;
    simulatedRate = run.simulatedRate;
    frameLimit = run.frameLimit;
    keepRunning.store(true, std::memory_order_relaxed);
}

uint32_t renderThreadMain(void*)
{
    const int screenWidth = videoMode.width;
    const int screenHeight = videoMode.height;
    const int bitsPerPixel = videoMode.bitsPerPixel;
    const bool depth32 = bitsPerPixel == 32;
    framesShown = 0;
    clockFramesShown(framesShown);

    placeDrawArea(screenWidth, screenHeight, usableZoom(), bitsPerPixel / 8);
    morphStep = 1.0f;

    seedRandom(static_cast<uint32_t>(clockSeconds()));
    currentFigure = static_cast<uint8_t>(nextRandom() % kFigureCount);
    morphTarget = kFigureCatalogue[currentFigure];
    morphStart = kFigureCatalogue[currentFigure];
    std::memset(recentFigures, currentFigure, sizeof(recentFigures));
    if (saverSettings.onColor)
        chooseColourSigns();
    deformationCount = 0;
    morphFraction = 0.0f;
    deformFigure(morphTarget, morphStart);

    // Everything the frames need is made before the first flip: some display drivers recycle the
    // memory of the flip chain at every flip, and a large allocation made between two flips can land
    // where the driver still reads. A frame buffer that can't be had leaves the screen black, frame
    // after frame, until the saver ends.
    const size_t elements = drawArea.pixelCount > 0 ? static_cast<size_t>(drawArea.pixelCount) : 1;
    void* pixels = frameMemoryAlloc(elements * (depth32 ? 4 : 2));
    const bool points = plotReserve(plotPointCount());
    void* frameBitmap = pixels ? presentMakeBitmap(drawArea.width, drawArea.height, bitsPerPixel, pixels) : nullptr;
    frameHeld = false;

    clearScreen(screenWidth, screenHeight, bitsPerPixel);

    while (keepRunning.load(std::memory_order_relaxed)) {
        showFrame(pixels, frameBitmap, depth32);
        // A frame that shows the same picture again sends nothing. Where the backend paces by the
        // clock, one wait covers it and the frame after it, and it is shown once the wait is over:
        // the screen, the count and the clock go as if it had been shown at its own time.
        const int quiet = keepRunning.load(std::memory_order_relaxed) && nextFrameQuiet() ? 1 : 0;
        for (int due = presentSleep(quiet); due > 0; due--)
            showFrame(pixels, frameBitmap, depth32);
    }

    frameMemoryFree(pixels);
    if (points)
        plotRelease();
    if (frameBitmap)
        presentFreeBitmap(frameBitmap);
    presentRequestClose();
    return 0;
}
