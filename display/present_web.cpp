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
    uint32_t* rgba;         // width * height pixels, bytes red, green, blue, opaque alpha
    WebPoint* points;       // the pixels changed since the last blit, some perhaps twice
    int32_t pointCount;     // entries of points in use
    int32_t pointCapacity;  // room in points
    bool whole;             // the changes since the last blit are not all in points
    int bands;              // bands of rows of the bitmap
    ColumnSpan* spans;      // per band, the columns of the points
    BandRect* parts;        // the spans as rectangles, at most one a band
    int32_t* lastStored;    // the elements the frame of the last upload stored, pointCapacity entries
    int32_t lastCount;      // entries of lastStored in use
    bool lastKnown;         // whether every lit pixel of the mirror is in lastStored
    double uploadMs;        // time the uploads since the last blit took, for the page's account of showing
};

constexpr int32_t kMostPoints = 1 << 18; // changed pixels a bitmap lists between two blits; more are sent whole
constexpr int kPartCost = 16384;          // pixels a part of its own must save to be worth a put of its own

// The page's side of the seam, set up by its script on the module.
// The JavaScript inside keeps its own form, which the formatter would break.
// clang-format off
EM_JS(void, pageShowPixels, (const void* rgba, int width, int height, int x, int y, const void* points,
                             int pointCount, int whole, const void* parts, int partCount, double uploadMs), {
    Module.taluvexShowPixels(rgba, width, height, x, y, points, pointCount, whole, parts, partCount, uploadMs);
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
    for (int band = 0; band < bitmap->bands; band++)
        bitmap->spans[band] = {0, 0};
}

// The mirror takes element index of the frame, and the page learns of it.
static void notePixel(WebBitmap* bitmap, const uint32_t* pixels, int32_t index)
{
    const uint32_t rgba = canvasPixel(pixels[index]);
    bitmap->rgba[index] = rgba;
    if (bitmap->pointCount == bitmap->pointCapacity) {
        bitmap->whole = true;
        return;
    }
    const int x = index % bitmap->width;
    const int y = index / bitmap->width;
    bitmap->points[bitmap->pointCount++] = {static_cast<uint16_t>(x), static_cast<uint16_t>(y), rgba};
    ColumnSpan& span = bitmap->spans[y / kBandRows];
    span = spanHull(span, {x, x + 1});
}

static void freeBitmap(WebBitmap* bitmap)
{
    std::free(bitmap->rgba);
    std::free(bitmap->points);
    std::free(bitmap->spans);
    std::free(bitmap->parts);
    std::free(bitmap->lastStored);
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
    bitmap->pointCapacity = pixels < static_cast<size_t>(kMostPoints) ? static_cast<int32_t>(pixels) : kMostPoints;
    bitmap->bands = bandCount(height);
    bitmap->rgba = static_cast<uint32_t*>(std::malloc(pixels * 4));
    bitmap->points = static_cast<WebPoint*>(std::malloc(sizeof(WebPoint) * bitmap->pointCapacity));
    bitmap->spans = static_cast<ColumnSpan*>(std::malloc(sizeof(ColumnSpan) * bitmap->bands));
    bitmap->parts = static_cast<BandRect*>(std::malloc(sizeof(BandRect) * bitmap->bands));
    bitmap->lastStored = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * bitmap->pointCapacity));
    if (!bitmap->rgba || !bitmap->points || !bitmap->spans || !bitmap->parts || !bitmap->lastStored) {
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

// A frame whose stores are listed changes the mirror only where the last frame or this one stored;
// any other frame is copied whole.
void presentUpload(void* handle, int32_t byteCount, const void* pixels)
{
    WebBitmap* bitmap = static_cast<WebBitmap*>(handle);
    if (!bitmap || !pixels || byteCount <= 0)
        return;
    const double began = emscripten_get_now();
    const uint32_t* frame = static_cast<const uint32_t*>(pixels);
    const int32_t capacity = bitmap->width * bitmap->height;
    const int32_t count = byteCount / 4 < capacity ? byteCount / 4 : capacity;
    const int32_t* listed = nullptr;
    int32_t stored = 0;
    const bool known = storedElements(pixels, listed, stored) && count == capacity && stored <= bitmap->pointCapacity;
    if (known && bitmap->lastKnown) {
        for (int32_t i = 0; i < bitmap->lastCount; i++)
            notePixel(bitmap, frame, bitmap->lastStored[i]);
        for (int32_t i = 0; i < stored; i++)
            notePixel(bitmap, frame, listed[i]);
    } else {
        convertPixels(bitmap->rgba, frame, static_cast<size_t>(count));
        bitmap->whole = true;
    }
    bitmap->lastKnown = known;
    bitmap->lastCount = known ? stored : 0;
    if (known)
        std::memcpy(bitmap->lastStored, listed, sizeof(int32_t) * static_cast<size_t>(stored));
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
    const int parts = bitmap->whole ? 0 : joinBands(bitmap->spans, bitmap->bands, height, width, kPartCost, bitmap->parts);
    const double showMs = bitmap->uploadMs + emscripten_get_now() - began;
    pageShowPixels(bitmap->rgba, width, height, x, y, bitmap->points, bitmap->pointCount, bitmap->whole,
                   bitmap->parts, parts, showMs);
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
