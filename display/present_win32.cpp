// The render loop's presentation on Windows: device-compatible bitmaps, the back-buffer blit, the flip,
// the per-frame sleep and the close request that ends the render thread.
#include "display/present.h"
#include "display/present_win32.h"

#include <cstring>

#include "display/fullscreen_win32.h"

// What the entry point handed over; written before the render thread starts, only read after.
static HWND ownerWindow = nullptr;    // the saver window, closed by the render thread's last act
static HDC ownerContext = nullptr;    // its device context, which the bitmaps are made compatible with
static HANDLE closeSignal = nullptr;  // set once the render thread touches no surface any more

void presentAttach(HWND window, HDC windowContext, HANDLE stopped)
{
    ownerWindow = window;
    ownerContext = windowContext;
    closeSignal = stopped;
}

void* presentMakeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBitmap(ownerContext, &info.bmiHeader, CBM_INIT, initialBits, &info, DIB_RGB_COLORS);
}

void presentUpload(void* bitmap, int32_t byteCount, const void* pixels)
{
    SetBitmapBits(static_cast<HBITMAP>(bitmap), static_cast<DWORD>(byteCount), pixels);
}

void presentBlit(void* bitmap, int x, int y, int width, int height)
{
    blitToBackBuffer(backBuffer, static_cast<HBITMAP>(bitmap), x, y, width, height);
}

void presentFlip()
{
    flipScreen();
}

void presentFreeBitmap(void* bitmap)
{
    DeleteObject(static_cast<HBITMAP>(bitmap));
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
