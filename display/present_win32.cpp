// The render loop's presentation on Windows: device-compatible bitmaps, the back-buffer blit, the flip,
// the per-frame sleep and the close request that ends the render thread. A frame is mostly black and
// changes little, so uploads and blits cover only the columns of each band of rows that can differ
// from what is there, as the engine's record of its stores tells them; a frame shown again uploads
// nothing, and blits nothing once the back buffer holds it too.
#include "display/present_win32.h"

#include <cstdlib>
#include <cstring>

#include "display/changes.h"
#include "display/fullscreen_win32.h"

// What the entry point handed over; written before the render thread starts, only read after.
static HWND ownerWindow = nullptr;   // the saver window, closed by the render thread's last act
static HDC ownerContext = nullptr;   // its device context, which the bitmaps are made compatible with
static HANDLE closeSignal = nullptr; // set once the render thread touches no surface any more

// What the back buffer holds. After a flip it holds the frame before last, or the last one where the
// driver flips by copying; either way the two blits before cover every pixel that may differ, so each
// bitmap's change record keeps a history of two.
static struct PresentBitmap* shownBitmap = nullptr; // the bitmap of the last blit
static long upsetsSeen = 0;                         // chainUpsets at the last blit
constexpr int kFlipHistory = 2;                     // blits the back buffer lags behind

// What one more part of an upload or a blit costs, in pixels copied: under Wine a call costs about
// as much as copying 4,000 to 7,000 pixels.
constexpr int kPartCost = 4096;

// The pixel layout of an upload: a top-down DIB of the frame's own format. At 16 bits the masks say
// 5-6-5, so the system converts to whatever the device keeps (5-5-5 on some drivers).
struct UploadFormat {
    BITMAPINFOHEADER header;
    DWORD masks[3]; // red, green, blue; read only with BI_BITFIELDS
};

// One bitmap of the render loop and all its uploads need, made once with it.
struct PresentBitmap {
    HBITMAP bitmap;        // device-compatible, so the blit onto the surface needs no conversion
    HDC memory;            // a memory context holding the bitmap for all its uploads and blits
    HGDIOBJ previous;      // what the context held before, given back before it is deleted
    UploadFormat format;   // how the frame's rows are described to the system
    size_t rowBytes;       // one packed row of the frame buffer
    size_t strideBytes;    // one row as a DIB has it, padded to 4 bytes
    uint8_t* padded;       // rows copied at the DIB stride when the two differ, else null
    ChangeTracker changes; // what the uploads and blits must copy
    RECT* parts;           // the parts of a blit, as the system takes them
};

// Nothing to set up: the flip paces the frames, and the screen is the video mode's.
static void setUp(const PresentSetup&)
{
}

void presentWin32Attach(HWND window, HDC windowContext, HANDLE stopped)
{
    ownerWindow = window;
    ownerContext = windowContext;
    closeSignal = stopped;
}

static void upload(void* handle, const PresentFrame& frame);
static void freeBitmap(void* handle);

static void* makeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    PresentBitmap* made = static_cast<PresentBitmap*>(std::calloc(1, sizeof(PresentBitmap)));
    if (!made) {
        return nullptr;
    }
    BITMAPINFOHEADER& header = made->format.header;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitsPerPixel);
    header.biCompression = BI_RGB;
    // No initial bits: a DIB's rows are padded to 4 bytes and the frame's are not, so the system
    // would read past the end of an odd-width 16-bit buffer. The first upload below fills it.
    made->bitmap = CreateDIBitmap(ownerContext, &header, 0, nullptr, nullptr, DIB_RGB_COLORS);

    header.biHeight = -height;
    if (bitsPerPixel == 16) {
        header.biCompression = BI_BITFIELDS;
        made->format.masks[0] = 0xF800;
        made->format.masks[1] = 0x07E0;
        made->format.masks[2] = 0x001F;
    }
    made->rowBytes = static_cast<size_t>(width) * (bitsPerPixel / 8);
    made->strideBytes = (made->rowBytes + 3) & ~static_cast<size_t>(3);
    if (made->strideBytes != made->rowBytes) {
        made->padded = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(height), made->strideBytes));
    }
    const bool tracked = changesOpen(made->changes, width, height, kFlipHistory);
    made->parts = static_cast<RECT*>(std::calloc(made->changes.bands > 0 ? made->changes.bands : 1, sizeof(RECT)));
    made->memory = made->bitmap ? CreateCompatibleDC(ownerContext) : nullptr;
    if (made->memory) {
        made->previous = SelectObject(made->memory, made->bitmap);
    } else {
        OutputDebugStringW(L"createcompatible dc failed\n");
    }
    if (!made->bitmap || !made->memory || !made->previous || (made->strideBytes != made->rowBytes && !made->padded)
        || !tracked || !made->parts) {
        freeBitmap(made);
        return nullptr;
    }
    if (initialBits) {
        upload(made, presentPlainFrame(initialBits, width, height, bitsPerPixel,
                                       static_cast<int32_t>(made->rowBytes * height)));
    }
    return made;
}

// Copies a part of a packed frame into the bitmap through its memory context. The rows handed over
// are just the part's, so the source rectangle is the whole of their height whichever way up the
// system counts it.
static bool copyPart(PresentBitmap* target, const uint8_t* frame, const BandRect& part)
{
    const ColumnSpan columns = {part.left, part.right};
    const int top = part.top, count = part.bottom - part.top;
    const uint8_t* rows = frame + static_cast<size_t>(top) * target->rowBytes;
    if (target->padded) {
        const size_t pixelBytes = target->format.header.biBitCount / 8;
        const size_t offset = static_cast<size_t>(columns.first) * pixelBytes;
        const size_t length = static_cast<size_t>(columns.end - columns.first) * pixelBytes;
        uint8_t* staged = target->padded + static_cast<size_t>(top) * target->strideBytes;
        for (int row = 0; row < count; row++) {
            std::memcpy(staged + row * target->strideBytes + offset, rows + row * target->rowBytes + offset, length);
        }
        rows = staged;
    }
    UploadFormat band = target->format;
    band.header.biHeight = -count;
    return SetDIBitsToDevice(target->memory, columns.first, top, static_cast<DWORD>(columns.end - columns.first),
                             static_cast<DWORD>(count), columns.first, 0, 0, static_cast<UINT>(count), rows,
                             reinterpret_cast<const BITMAPINFO*>(&band), DIB_RGB_COLORS)
           != 0;
}

static void upload(void* bitmap, const PresentFrame& frame)
{
    PresentBitmap* target = static_cast<PresentBitmap*>(bitmap);
    if (!target || !frame.pixels) {
        return;
    }
    const int height = -target->format.header.biHeight;
    if (frame.byteCount < 0 || static_cast<size_t>(frame.byteCount) < target->rowBytes * height) {
        return;
    }
    const uint8_t* pixels = static_cast<const uint8_t*>(frame.pixels);
    // The frame's record says what changed since the bitmap's frame; a frame shown again copies nothing.
    const int count =
        changesToUploadFrame(target->changes, frame, target->rowBytes, target->format.header.biBitCount / 8, kPartCost);
    for (int i = 0; i < count; i++) {
        // A part that did not arrive leaves its bands unknown: the next upload copies all of them.
        const BandRect& part = target->changes.parts[i];
        if (!copyPart(target, pixels, part)) {
            changesUnknown(target->changes, part);
        }
    }
}

HDC presentBitmapContext(void* bitmap)
{
    return bitmap ? static_cast<PresentBitmap*>(bitmap)->memory : nullptr;
}

// The back buffer's contents are known once the same bitmap went to the same place by two blits
// since the buffers were last upset; until then a blit copies the whole bitmap.
static void blit(void* bitmap, int x, int y, int width, int height)
{
    PresentBitmap* source = static_cast<PresentBitmap*>(bitmap);
    if (!source) {
        return;
    }
    if (source != shownBitmap || chainUpsets != upsetsSeen) {
        shownBitmap = source;
        upsetsSeen = chainUpsets;
        changesTargetUnknown(source->changes);
    }
    const int count = changesToBlit(source->changes, x, y, width, height, kPartCost);
    for (int i = 0; i < count; i++) {
        const BandRect& part = source->changes.parts[i];
        source->parts[i] = {part.left, part.top, part.right, part.bottom};
    }
    if (count > 0) {
        blitToBackBuffer(backBuffer, source->memory, x, y, source->parts, count);
    }
}

static void flip()
{
    flipScreen();
}

static void freeBitmap(void* bitmap)
{
    PresentBitmap* made = static_cast<PresentBitmap*>(bitmap);
    if (!made) {
        return;
    }
    if (made == shownBitmap) {
        shownBitmap = nullptr;
    }
    if (made->memory) {
        if (made->previous) {
            SelectObject(made->memory, made->previous);
        }
        DeleteDC(made->memory);
    }
    if (made->bitmap) {
        DeleteObject(made->bitmap);
    }
    std::free(made->padded);
    changesClose(made->changes);
    std::free(made->parts);
    std::free(made);
}

// The flip waits for the display, so every frame is shown in its turn.
static int pace(int)
{
    Sleep(1);
    return 0;
}

static void requestClose()
{
    // From here on the render thread touches no surface: a destroy handler waiting on the event may release them.
    if (closeSignal) {
        SetEvent(closeSignal);
    }
    PostMessageW(ownerWindow, WM_DESTROY, 0, 0);
}

const PresentBackend win32Present = {setUp, makeBitmap, upload, blit, flip, freeBitmap, pace, requestClose, nullptr};
