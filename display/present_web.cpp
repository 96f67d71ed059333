// The browser's presentation: a bitmap is an RGBA mirror of the frame, kept up to date pixel by
// changed pixel, with the list of pixels that changed since its last blit; the page shows those on
// its canvas, or the whole mirror where the canvas may hold something else. The flip hands control
// back to the browser until its next animation frame. At a pixel size above 1 a bitmap holds each
// frame pixel as a block instead; only the bands that the change record hands out are expanded and
// put, and the margins around the blocks are painted black once a run.
#include "display/present_web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/bands.h"
#include "display/blocks.h"
#include "display/changes.h"

// One changed pixel as the page draws it: its place in the bitmap and its colour.
struct WebPoint {
    uint16_t x, y;
    uint32_t rgba; // bytes red, green, blue, opaque alpha
};

// One bitmap: its pixels in the canvas's byte order, and what changed in them since the last blit.
struct WebBitmap {
    int width;
    int height;
    uint32_t* rgba;        // width * height pixels, bytes red, green, blue, opaque alpha
    WebPoint* points;      // the pixels that can differ since the last blit, some perhaps twice
    int32_t pointCount;    // entries of points in use
    int32_t pointCapacity; // room in points
    bool whole;            // the changes since the last blit are not all in points
    int tileColumns;       // tiles of kTileSide x kTileSide pixels across the bitmap
    int tileRows;          // and down it
    uint8_t* touched;      // per tile, whether a pixel in it changed since the last blit
    int32_t* tiles;        // the tiles touched, in the order of their first change
    int32_t tileCount;     // entries of tiles in use
    BandRect* rects;       // the runs of touched tiles along a row of tiles, at most one a tile
    uint64_t serial;       // the engine's serial of the frame the mirror holds, 0 when unknown
    double uploadMs;       // time the uploads since the last blit took, for the page's account of showing
    bool scaled; // made at a pixel size above 1: rgba holds blocks, changes is open, the lists above are unused
    ChangeTracker changes; // when scaled, what the uploads and puts must copy
};

// The pixel size of the run.
static ShownScreen shown = {1, 0, 0, 0, 0, 0, 0}; // the canvas and its pixel size, as the run's set-up gave them
static bool marginsUnknown = true;                // the margins around the blocks are not yet black

constexpr int32_t kMostPoints =
    1 << 18; // pixels a bitmap lists between two blits, twice a pass at the highest quality; more are sent whole
constexpr int kTileSide = 16; // side of the squares by which a 2D canvas takes the changes

// The page's side of the seam, set up by its script on the module.
// The JavaScript inside keeps its own form, which the formatter would break.
// clang-format off
EM_JS(void, pageShowPixels, (const void* rgba, int width, int height, int x, int y, const void* points,
                             int pointCount, int whole, const void* rects, int rectCount, double showMs), {
    Module.taluvexShowPixels(rgba, width, height, x, y, points, pointCount, whole, rects, rectCount, showMs);
});
EM_JS(void, pagePutPart, (const void* rgba, int width, int height, int x, int y, int left, int top, int partWidth, int partHeight), {
    Module.taluvexPutPart(rgba, width, height, x, y, left, top, partWidth, partHeight);
});
EM_JS(void, pageFillBlack, (int x, int y, int width, int height), { Module.taluvexFillBlack(x, y, width, height); });
EM_JS(void, pageForgetPixels, (const void* rgba), { Module.taluvexForgetPixels(rgba); });
EM_ASYNC_JS(void, pageNextFrame, (), { await Module.taluvexNextFrame(); });
EM_JS(void, pageRunEnded, (), { Module.taluvexRunEnded(); });
// clang-format on

// 0x00RRGGBB as the bytes R, G, B, 255 in one little-endian word.
static uint32_t canvasPixel(uint32_t p)
{
    return 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

static void convertPixels(uint32_t* rgba, const uint32_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; i++)
        rgba[i] = canvasPixel(pixels[i]);
}

static void forgetChanges(WebBitmap* bitmap)
{
    bitmap->pointCount = 0;
    bitmap->whole = false;
    for (int32_t i = 0; i < bitmap->tileCount; i++)
        bitmap->touched[bitmap->tiles[i]] = 0;
    bitmap->tileCount = 0;
}

// The mirror takes the listed elements of the frame, and the page learns of each. They are not
// compared with what the mirror held: that read, a miss of the cache at almost every element, costs
// more than showing the few that did not change. The bitmap's fields are read once: the stores into
// the mirror could otherwise change them, as far as the compiler knows, and each would be read again
// at every element.
static void noteElements(WebBitmap* bitmap, const uint32_t* pixels, const int32_t* listed, int32_t count)
{
    uint32_t* const mirror = bitmap->rgba;
    WebPoint* const points = bitmap->points;
    uint8_t* const touched = bitmap->touched;
    int32_t* const tiles = bitmap->tiles;
    const int width = bitmap->width;
    const int tileColumns = bitmap->tileColumns;
    const int32_t capacity = bitmap->pointCapacity;
    const double perRow = 1.0 / width;
    int32_t pointCount = bitmap->pointCount;
    int32_t tileCount = bitmap->tileCount;
    bool whole = bitmap->whole;
    for (int32_t i = 0; i < count; i++) {
        const int32_t index = listed[i];
        const uint32_t rgba = canvasPixel(pixels[index]);
        mirror[index] = rgba;
        if (pointCount == capacity) {
            whole = true;
            continue;
        }
        // The row from a product instead of a division, put right where rounding took it one off.
        int y = static_cast<int>(index * perRow);
        int x = index - y * width;
        if (x < 0) {
            y--;
            x += width;
        } else if (x >= width) {
            y++;
            x -= width;
        }
        points[pointCount++] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), rgba};
        const int32_t tile = y / kTileSide * tileColumns + x / kTileSide;
        if (!touched[tile]) {
            touched[tile] = 1;
            tiles[tileCount++] = tile;
        }
    }
    bitmap->pointCount = pointCount;
    bitmap->tileCount = tileCount;
    bitmap->whole = whole;
}

// The touched tiles as rectangles of the bitmap, each run of them along a row of tiles as one,
// found from the list of tiles alone; returns how many.
static int touchedRects(WebBitmap* bitmap)
{
    int count = 0;
    const int columns = bitmap->tileColumns;
    for (int32_t i = 0; i < bitmap->tileCount; i++) {
        const int32_t first = bitmap->tiles[i];
        if (first % columns != 0 && bitmap->touched[first - 1])
            continue;
        int32_t end = first + 1;
        while (end % columns != 0 && bitmap->touched[end])
            end++;
        const int left = first % columns * kTileSide;
        const int top = first / columns * kTileSide;
        const int right = end % columns == 0 ? bitmap->width : (end % columns) * kTileSide;
        const int bottom = top + kTileSide < bitmap->height ? top + kTileSide : bitmap->height;
        bitmap->rects[count++] = {left, top, right, bottom};
    }
    return count;
}

static void freeBitmap(WebBitmap* bitmap)
{
    std::free(bitmap->rgba);
    std::free(bitmap->points);
    std::free(bitmap->touched);
    std::free(bitmap->tiles);
    std::free(bitmap->rects);
    std::free(bitmap);
}

// The page paces the frames itself and draws no overlay: of the set-up only the screen counts.
static void setUp(const PresentSetup& setup)
{
    shown = setup.shown;
    marginsUnknown = true;
}

// One part of a frame into the bitmap as blocks of canvas pixels.
static void expandPart(WebBitmap* bitmap, const uint32_t* pixels, const BandRect& part)
{
    const int size = shown.size;
    const size_t rowBytes = static_cast<size_t>(bitmap->width) * 4;
    expandBlocks<uint32_t, uint32_t>(pixels, rowBytes, bitmap->rgba, rowBytes * size, size, part, canvasPixel);
}

static void uploadScaled(WebBitmap* bitmap, const PresentFrame& frame)
{
    const uint32_t* pixels = static_cast<const uint32_t*>(frame.pixels);
    // A short upload leaves the rows below as they were: copy whole rows and put the whole bitmap.
    const int rows = static_cast<int>(frame.byteCount / 4 / bitmap->width);
    if (rows < bitmap->height) {
        const BandRect part = {0, 0, bitmap->width, rows};
        changesUnknown(bitmap->changes, part);
        changesTargetUnknown(bitmap->changes);
        expandPart(bitmap, pixels, part);
        return;
    }
    // The engine's record says what changed; an identical frame expands and puts nothing.
    const int count = changesToUploadFrame(bitmap->changes, frame, static_cast<size_t>(bitmap->width) * 4, 4, 0);
    for (int i = 0; i < count; i++)
        expandPart(bitmap, pixels, bitmap->changes.parts[i]);
}

// Black over what the blocks leave of the canvas: strips narrower than one block on each side.
static void fillMargins()
{
    marginsUnknown = false;
    ScreenStrip strips[4];
    const int count = shownMargins(shown, strips);
    for (int i = 0; i < count; i++)
        pageFillBlack(strips[i].x, strips[i].y, strips[i].width, strips[i].height);
}

static void blitScaled(WebBitmap* bitmap, int x, int y, int width, int height)
{
    if (marginsUnknown)
        fillMargins();
    const int size = shown.size;
    const int count = changesToBlit(bitmap->changes, x, y, width, height, 0);
    for (int i = 0; i < count; i++) {
        const BandRect& part = bitmap->changes.parts[i];
        pagePutPart(bitmap->rgba, bitmap->width * size, bitmap->height * size, shown.left + x * size,
                    shown.top + y * size, part.left * size, part.top * size, (part.right - part.left) * size,
                    (part.bottom - part.top) * size);
    }
}

// A bitmap of blocks, black or holding the initial bits; nothing is known of the canvas yet, so the
// first puts cover it all.
static void* makeScaledBitmap(WebBitmap* bitmap, int width, int height, const void* initialBits)
{
    const size_t size = static_cast<size_t>(shown.size);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->scaled = true;
    bitmap->rgba = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height * size * size, 4));
    if (!bitmap->rgba || !changesOpen(bitmap->changes, width, height, 1)) {
        freeBitmap(bitmap);
        return nullptr;
    }
    if (initialBits)
        uploadScaled(bitmap, presentPlainFrame(initialBits, width, height, 32, width * height * 4));
    else
        std::fill_n(bitmap->rgba, static_cast<size_t>(width) * height * size * size, 0xFF000000u);
    return bitmap;
}

// The page always asks for 32-bit pixels; a bitmap of another depth is never made.
static void* makeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    if (bitsPerPixel != 32 || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return nullptr;
    WebBitmap* bitmap = static_cast<WebBitmap*>(std::calloc(1, sizeof(WebBitmap)));
    if (!bitmap)
        return nullptr;
    if (shown.size > 1)
        return makeScaledBitmap(bitmap, width, height, initialBits);
    const size_t pixels = static_cast<size_t>(width) * height;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pointCapacity = kMostPoints;
    bitmap->tileColumns = (width + kTileSide - 1) / kTileSide;
    bitmap->tileRows = (height + kTileSide - 1) / kTileSide;
    const size_t tiles = static_cast<size_t>(bitmap->tileColumns) * bitmap->tileRows;
    bitmap->rgba = static_cast<uint32_t*>(std::malloc(pixels * 4));
    bitmap->points = static_cast<WebPoint*>(std::malloc(sizeof(WebPoint) * bitmap->pointCapacity));
    bitmap->touched = static_cast<uint8_t*>(std::calloc(tiles, 1));
    bitmap->tiles = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * tiles));
    bitmap->rects = static_cast<BandRect*>(std::malloc(sizeof(BandRect) * tiles));
    if (!bitmap->rgba || !bitmap->points || !bitmap->touched || !bitmap->tiles || !bitmap->rects) {
        freeBitmap(bitmap);
        return nullptr;
    }
    if (initialBits)
        convertPixels(bitmap->rgba, static_cast<const uint32_t*>(initialBits), pixels);
    else
        std::memset(bitmap->rgba, 0, pixels * 4);
    forgetChanges(bitmap);
    bitmap->whole = true;
    return bitmap;
}

// A frame the engine's record tells from the one the mirror holds changes the mirror only where it
// cleared or stored; an identical frame changes nothing; any other frame is copied whole.
static void upload(void* handle, const PresentFrame& frame)
{
    WebBitmap* bitmap = static_cast<WebBitmap*>(handle);
    if (!bitmap || !frame.pixels || frame.byteCount <= 0)
        return;
    if (bitmap->scaled) {
        uploadScaled(bitmap, frame);
        return;
    }
    const double began = emscripten_get_now();
    const uint32_t* pixels = static_cast<const uint32_t*>(frame.pixels);
    const int32_t capacity = bitmap->width * bitmap->height;
    const int32_t count = frame.byteCount / 4 < capacity ? frame.byteCount / 4 : capacity;
    const bool fits = frame.width == bitmap->width && frame.height == bitmap->height;
    const FrameChange change = fits ? presentChangeSince(frame, bitmap->serial) : FrameUnknown;
    if (change != FrameUnknown && count == capacity) {
        noteElements(bitmap, pixels, frame.cleared, change == FrameListed ? frame.clearedCount : 0);
        noteElements(bitmap, pixels, frame.stored, change == FrameListed ? frame.storedCount : 0);
        bitmap->serial = frame.serial;
    } else {
        convertPixels(bitmap->rgba, pixels, static_cast<size_t>(count));
        bitmap->whole = true;
        bitmap->serial = count == capacity && fits ? frame.serial : 0;
    }
    bitmap->uploadMs += emscripten_get_now() - began;
}

// The canvas is the back buffer and the screen at once: what is put there shows at the next
// animation frame, which is what the flip waits for.
static void blit(void* handle, int x, int y, int width, int height)
{
    WebBitmap* bitmap = static_cast<WebBitmap*>(handle);
    if (!bitmap || width != bitmap->width || height != bitmap->height)
        return;
    if (bitmap->scaled) {
        blitScaled(bitmap, x, y, width, height);
        return;
    }
    const double began = emscripten_get_now();
    const int rects = bitmap->whole ? 0 : touchedRects(bitmap);
    const double showMs = bitmap->uploadMs + emscripten_get_now() - began;
    pageShowPixels(bitmap->rgba, width, height, x, y, bitmap->points, bitmap->pointCount, bitmap->whole, bitmap->rects,
                   rects, showMs);
    forgetChanges(bitmap);
    bitmap->uploadMs = 0;
}

static void flip()
{
    pageNextFrame();
}

static void freeBitmap(void* handle)
{
    WebBitmap* bitmap = static_cast<WebBitmap*>(handle);
    if (!bitmap)
        return;
    pageForgetPixels(bitmap->rgba);
    if (bitmap->scaled)
        changesClose(bitmap->changes);
    freeBitmap(bitmap);
}

// The flip has already given the browser its turn, and every frame is shown in its own.
static int pace(int)
{
    return 0;
}

static void requestClose()
{
    pageRunEnded();
}

const PresentBackend webPresent = {setUp, makeBitmap, upload, blit, flip, freeBitmap, pace, requestClose, nullptr};
