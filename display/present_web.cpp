// The browser's presentation: a bitmap is an RGBA copy of the frame that the page puts on its canvas,
// and the flip hands control back to the browser until its next animation frame. At a pixel size
// above 1 the copy holds each frame pixel as a block; only the parts that the change record hands
// out are expanded and put, and the margins around the blocks are painted black once a run.
#include "display/present.h"
#include "display/present_web.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/changes.h"

// One bitmap: its size and its pixels in the canvas's byte order.
struct WebBitmap {
    int width;
    int height;
    uint32_t* rgba;        // width * height pixels, bytes red, green, blue, opaque alpha; blocks of the pixel size above 1
    bool scaled;           // made at a pixel size above 1: rgba holds blocks, and changes is open
    ChangeTracker changes; // when scaled, what the uploads and puts must copy
};

// The pixel size of the run.
ShownScreen presentShown = {1, 0, 0, 0, 0, 0, 0}; // what presentScale set
static bool marginsUnknown = true;                 // the margins around the blocks are not yet black

// The page's side of the seam, set up by its script on the module.
// The JavaScript inside keeps its own form, which the formatter would break.
// clang-format off
EM_JS(void, pagePutPixels, (const void* rgba, int width, int height, int x, int y), {
    Module.taluvexPutPixels(rgba, width, height, x, y);
});
EM_JS(void, pagePutPart, (const void* rgba, int width, int height, int x, int y, int left, int top, int partWidth, int partHeight), {
    Module.taluvexPutPart(rgba, width, height, x, y, left, top, partWidth, partHeight);
});
EM_JS(void, pageFillBlack, (int x, int y, int width, int height), { Module.taluvexFillBlack(x, y, width, height); });
EM_JS(void, pageForgetPixels, (const void* rgba), { Module.taluvexForgetPixels(rgba); });
EM_ASYNC_JS(void, pageNextFrame, (), { await Module.taluvexNextFrame(); });
EM_JS(void, pageRunEnded, (), { Module.taluvexRunEnded(); });
// clang-format on

// 0x00RRGGBB to the bytes R, G, B, 255 as one little-endian word.
static void convertPixels(uint32_t* rgba, const uint32_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        const uint32_t p = pixels[i];
        rgba[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
}

void presentScale(const ShownScreen& shown)
{
    presentShown = shown;
    marginsUnknown = true;
}

// One part of a frame into the bitmap as blocks: each pixel converted once, repeated across its
// block's first row, and that row copied below.
static void expandPart(WebBitmap* bitmap, const uint32_t* pixels, const BandRect& part)
{
    const int size = presentShown.size;
    const size_t scaledWidth = static_cast<size_t>(bitmap->width) * size;
    const size_t blockRow = static_cast<size_t>(part.right - part.left) * size;
    for (int row = part.top; row < part.bottom; row++) {
        uint32_t* first = bitmap->rgba + static_cast<size_t>(row) * size * scaledWidth + static_cast<size_t>(part.left) * size;
        uint32_t* out = first;
        for (int x = part.left; x < part.right; x++) {
            uint32_t pixel;
            convertPixels(&pixel, pixels + static_cast<size_t>(row) * bitmap->width + x, 1);
            for (int k = 0; k < size; k++)
                *out++ = pixel;
        }
        for (int k = 1; k < size; k++)
            std::memcpy(first + k * scaledWidth, first, blockRow * 4);
    }
}

static void uploadScaled(WebBitmap* bitmap, int32_t byteCount, const uint32_t* pixels)
{
    // A short upload leaves the rows below as they were: copy whole rows and put the whole bitmap.
    const int rows = static_cast<int>(byteCount / 4 / bitmap->width);
    if (rows < bitmap->height) {
        const BandRect part = {0, 0, bitmap->width, rows};
        changesUnknown(bitmap->changes, part);
        changesTargetUnknown(bitmap->changes);
        expandPart(bitmap, pixels, part);
        return;
    }
    // The engine's record says what changed; an identical frame expands and puts nothing.
    const int count = changesToUploadFrame(bitmap->changes, pixels, static_cast<size_t>(bitmap->width) * 4, 4, 0);
    for (int i = 0; i < count; i++)
        expandPart(bitmap, pixels, bitmap->changes.parts[i]);
}

// Black over what the blocks leave of the canvas: strips narrower than one block on each side.
static void fillMargins()
{
    marginsUnknown = false;
    ScreenStrip strips[4];
    const int count = shownMargins(presentShown, strips);
    for (int i = 0; i < count; i++)
        pageFillBlack(strips[i].x, strips[i].y, strips[i].width, strips[i].height);
}

static void blitScaled(WebBitmap* bitmap, int x, int y, int width, int height)
{
    if (marginsUnknown)
        fillMargins();
    const int size = presentShown.size;
    const int count = changesToBlit(bitmap->changes, x, y, width, height, 0);
    for (int i = 0; i < count; i++) {
        const BandRect& part = bitmap->changes.parts[i];
        pagePutPart(bitmap->rgba, bitmap->width * size, bitmap->height * size, presentShown.left + x * size,
                    presentShown.top + y * size, part.left * size, part.top * size, (part.right - part.left) * size,
                    (part.bottom - part.top) * size);
    }
}

// A bitmap of blocks, black or holding the initial bits; nothing is known of the canvas yet, so the
// first puts cover it all.
static void* makeScaledBitmap(WebBitmap* bitmap, int width, int height, const void* initialBits)
{
    const size_t size = static_cast<size_t>(presentShown.size);
    bitmap->width = width;
    bitmap->height = height;
    bitmap->scaled = true;
    bitmap->rgba = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height * size * size, 4));
    if (!bitmap->rgba || !changesOpen(bitmap->changes, width, height, 1)) {
        std::free(bitmap->rgba);
        std::free(bitmap);
        return nullptr;
    }
    if (initialBits)
        uploadScaled(bitmap, width * height * 4, static_cast<const uint32_t*>(initialBits));
    else
        std::fill_n(bitmap->rgba, static_cast<size_t>(width) * height * size * size, 0xFF000000u);
    return bitmap;
}

// The page always asks for 32-bit pixels; a bitmap of another depth is never made.
void* presentMakeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    if (bitsPerPixel != 32 || width <= 0 || height <= 0)
        return nullptr;
    WebBitmap* bitmap = static_cast<WebBitmap*>(std::calloc(1, sizeof(WebBitmap)));
    if (!bitmap)
        return nullptr;
    if (presentShown.size > 1)
        return makeScaledBitmap(bitmap, width, height, initialBits);
    const size_t pixels = static_cast<size_t>(width) * height;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->rgba = static_cast<uint32_t*>(std::malloc(pixels * 4));
    if (!bitmap->rgba) {
        std::free(bitmap);
        return nullptr;
    }
    if (initialBits)
        convertPixels(bitmap->rgba, static_cast<const uint32_t*>(initialBits), pixels);
    else
        std::memset(bitmap->rgba, 0, pixels * 4);
    return bitmap;
}

void presentUpload(void* handle, int32_t byteCount, const void* pixels)
{
    WebBitmap* bitmap = static_cast<WebBitmap*>(handle);
    if (!bitmap || !pixels || byteCount <= 0)
        return;
    if (bitmap->scaled) {
        uploadScaled(bitmap, byteCount, static_cast<const uint32_t*>(pixels));
        return;
    }
    const size_t capacity = static_cast<size_t>(bitmap->width) * bitmap->height;
    const size_t count = static_cast<size_t>(byteCount) / 4;
    convertPixels(bitmap->rgba, static_cast<const uint32_t*>(pixels), count < capacity ? count : capacity);
}

// The canvas is the back buffer and the screen at once: what is put there shows at the next
// animation frame, which is what the flip waits for.
void presentBlit(void* handle, int x, int y, int width, int height)
{
    WebBitmap* bitmap = static_cast<WebBitmap*>(handle);
    if (!bitmap || width != bitmap->width || height != bitmap->height)
        return;
    if (bitmap->scaled) {
        blitScaled(bitmap, x, y, width, height);
        return;
    }
    pagePutPixels(bitmap->rgba, width, height, x, y);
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
    if (bitmap->scaled)
        changesClose(bitmap->changes);
    std::free(bitmap->rgba);
    std::free(bitmap);
}

// The flip has already given the browser its turn.
void presentSleep()
{
}

void presentRequestClose()
{
    pageRunEnded();
}
