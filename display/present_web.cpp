// The browser's presentation: a bitmap is an RGBA copy of the frame that the page puts on its canvas,
// and the flip hands control back to the browser until its next animation frame.
#include "display/present.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>

// One bitmap: its size and its pixels in the canvas's byte order.
struct WebBitmap {
    int width;
    int height;
    uint32_t* rgba; // width * height pixels, bytes red, green, blue, opaque alpha
    double uploadMs; // time the uploads since the last blit took, for the page's account of showing
};

// The page's side of the seam, set up by its script on the module.
// The JavaScript inside keeps its own form, which the formatter would break.
// clang-format off
EM_JS(void, pagePutPixels, (const void* rgba, int width, int height, int x, int y, double uploadMs), {
    Module.taluvexPutPixels(rgba, width, height, x, y, uploadMs);
});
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

// The page always asks for 32-bit pixels; a bitmap of another depth is never made.
void* presentMakeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    if (bitsPerPixel != 32 || width <= 0 || height <= 0)
        return nullptr;
    WebBitmap* bitmap = static_cast<WebBitmap*>(std::malloc(sizeof(WebBitmap)));
    if (!bitmap)
        return nullptr;
    const size_t pixels = static_cast<size_t>(width) * height;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->uploadMs = 0;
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
    const double began = emscripten_get_now();
    const size_t capacity = static_cast<size_t>(bitmap->width) * bitmap->height;
    const size_t count = static_cast<size_t>(byteCount) / 4;
    convertPixels(bitmap->rgba, static_cast<const uint32_t*>(pixels), count < capacity ? count : capacity);
    bitmap->uploadMs += emscripten_get_now() - began;
}

// The canvas is the back buffer and the screen at once: what is put there shows at the next
// animation frame, which is what the flip waits for.
void presentBlit(void* handle, int x, int y, int width, int height)
{
    WebBitmap* bitmap = static_cast<WebBitmap*>(handle);
    if (!bitmap || width != bitmap->width || height != bitmap->height)
        return;
    pagePutPixels(bitmap->rgba, width, height, x, y, bitmap->uploadMs);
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
