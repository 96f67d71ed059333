// The browser's presentation: a bitmap is an RGBA mirror of the frame, kept up to date pixel by
// changed pixel, with the list of pixels that changed since its last blit; the page shows those on
// its canvas, or the whole mirror where the canvas may hold something else. The flip hands control
// back to the browser until its next animation frame.
#include "display/present.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

#include "display/bands.h"
#include "engine/stores.h"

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
};

constexpr int32_t kMostPoints = 1 << 18; // pixels a bitmap lists between two blits, twice a pass at the highest quality; more are sent whole
constexpr int kTileSide = 16;            // side of the squares by which a 2D canvas takes the changes

// The page's side of the seam, set up by its script on the module.
// The JavaScript inside keeps its own form, which the formatter would break.
// clang-format off
EM_JS(void, pageShowPixels, (const void* rgba, int width, int height, int x, int y, const void* points,
                             int pointCount, int whole, const void* rects, int rectCount, double showMs), {
    Module.taluvexShowPixels(rgba, width, height, x, y, points, pointCount, whole, rects, rectCount, showMs);
});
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

// The page always asks for 32-bit pixels; a bitmap of another depth is never made.
void* presentMakeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    if (bitsPerPixel != 32 || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return nullptr;
    WebBitmap* bitmap = static_cast<WebBitmap*>(std::calloc(1, sizeof(WebBitmap)));
    if (!bitmap)
        return nullptr;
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
void presentUpload(void* handle, int32_t byteCount, const void* pixels)
{
    WebBitmap* bitmap = static_cast<WebBitmap*>(handle);
    if (!bitmap || !pixels || byteCount <= 0)
        return;
    const double began = emscripten_get_now();
    const uint32_t* frame = static_cast<const uint32_t*>(pixels);
    const int32_t capacity = bitmap->width * bitmap->height;
    const int32_t count = byteCount / 4 < capacity ? byteCount / 4 : capacity;
    const FrameChanges changes = frameChanges(pixels, bitmap->serial);
    if (changes.known && count == capacity) {
        noteElements(bitmap, frame, changes.cleared, changes.clearedCount);
        noteElements(bitmap, frame, changes.stored, changes.storedCount);
        bitmap->serial = changes.serial;
    } else {
        convertPixels(bitmap->rgba, frame, static_cast<size_t>(count));
        bitmap->whole = true;
        bitmap->serial = count == capacity ? changes.serial : 0;
    }
    bitmap->uploadMs += emscripten_get_now() - began;
}

// The canvas is the back buffer and the screen at once: what is put there shows at the next
// animation frame, which is what the flip waits for.
void presentBlit(void* handle, int x, int y, int width, int height)
{
    WebBitmap* bitmap = static_cast<WebBitmap*>(handle);
    if (!bitmap || width != bitmap->width || height != bitmap->height)
        return;
    const double began = emscripten_get_now();
    const int rects = bitmap->whole ? 0 : touchedRects(bitmap);
    const double showMs = bitmap->uploadMs + emscripten_get_now() - began;
    pageShowPixels(bitmap->rgba, width, height, x, y, bitmap->points, bitmap->pointCount, bitmap->whole,
                   bitmap->rects, rects, showMs);
    forgetChanges(bitmap);
    bitmap->uploadMs = 0;
}

void presentFlip()
{
    pageNextFrame();
}

void presentFreeBitmap(void* handle)
{
    WebBitmap* bitmap = static_cast<WebBitmap*>(handle);
    if (!bitmap)
        return;
    pageForgetPixels(bitmap->rgba);
    freeBitmap(bitmap);
}

// The flip has already given the browser its turn.
void presentSleep()
{
}

void presentRequestClose()
{
    pageRunEnded();
}
