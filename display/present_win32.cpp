// The render loop's presentation on Windows: device-compatible bitmaps, the back-buffer blit, the flip,
// the per-frame sleep and the close request that ends the render thread.
#include "display/present.h"
#include "display/present_win32.h"

#include <cstdlib>
#include <cstring>

#include "display/fullscreen_win32.h"

// What the entry point handed over; written before the render thread starts, only read after.
static HWND ownerWindow = nullptr;    // the saver window, closed by the render thread's last act
static HDC ownerContext = nullptr;    // its device context, which the bitmaps are made compatible with
static HANDLE closeSignal = nullptr;  // set once the render thread touches no surface any more

// The pixel layout of an upload: a top-down DIB of the frame's own format. At 16 bits the masks say
// 5-6-5, so the system converts to whatever the device keeps (5-5-5 on some drivers).
struct UploadFormat {
    BITMAPINFOHEADER header;
    DWORD masks[3]; // red, green, blue; read only with BI_BITFIELDS
};

// One bitmap of the render loop and all its uploads need, made once with it.
struct PresentBitmap {
    HBITMAP bitmap;      // device-compatible, so the blit onto the surface needs no conversion
    UploadFormat format; // how the frame's rows are described to the system
    size_t rowBytes;     // one packed row of the frame buffer
    size_t strideBytes;  // one row as a DIB has it, padded to 4 bytes
    uint8_t* padded;     // rows copied at the DIB stride when the two differ, else null
};

void presentAttach(HWND window, HDC windowContext, HANDLE stopped)
{
    ownerWindow = window;
    ownerContext = windowContext;
    closeSignal = stopped;
}

void* presentMakeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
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
    if (!made->bitmap || (made->strideBytes != made->rowBytes && !made->padded)) {
        presentFreeBitmap(made);
        return nullptr;
    }
    if (initialBits) {
        presentUpload(made, static_cast<int32_t>(made->rowBytes * height), initialBits);
    }
    return made;
}

void presentUpload(void* bitmap, int32_t byteCount, const void* pixels)
{
    PresentBitmap* target = static_cast<PresentBitmap*>(bitmap);
    if (!target) {
        return;
    }
    const int height = -target->format.header.biHeight;
    if (byteCount < 0 || static_cast<size_t>(byteCount) < target->rowBytes * height) {
        return;
    }
    const void* rows = pixels;
    if (target->padded) {
        const uint8_t* from = static_cast<const uint8_t*>(pixels);
        for (int row = 0; row < height; row++) {
            std::memcpy(target->padded + row * target->strideBytes, from + row * target->rowBytes, target->rowBytes);
        }
        rows = target->padded;
    }
    SetDIBits(ownerContext, target->bitmap, 0, static_cast<UINT>(height), rows,
              reinterpret_cast<const BITMAPINFO*>(&target->format), DIB_RGB_COLORS);
}

HBITMAP presentBitmapHandle(void* bitmap)
{
    return bitmap ? static_cast<PresentBitmap*>(bitmap)->bitmap : nullptr;
}

void presentBlit(void* bitmap, int x, int y, int width, int height)
{
    blitToBackBuffer(backBuffer, presentBitmapHandle(bitmap), x, y, width, height);
}

void presentFlip()
{
    flipScreen();
}

void presentFreeBitmap(void* bitmap)
{
    PresentBitmap* made = static_cast<PresentBitmap*>(bitmap);
    if (!made) {
        return;
    }
    if (made->bitmap) {
        DeleteObject(made->bitmap);
    }
    std::free(made->padded);
    std::free(made);
}

void presentSleep()
{
    Sleep(1);
}

void presentRequestClose()
{
    // From here on the render thread touches no surface: a destroy handler waiting on the event may release them.
    if (closeSignal) {
        SetEvent(closeSignal);
    }
    PostMessageA(ownerWindow, WM_DESTROY, 0, 0);
}
