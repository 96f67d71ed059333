// The render loop's presentation on Windows: device-compatible bitmaps, the back-buffer blit, the flip,
// the per-frame sleep and the close request that ends the render thread.
#include "engine/present.h"

#include <cstring>

#include <windows.h>

#include "display/fullscreen.h"
#include "host/window.h"
#include "host/window_win32.h"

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
    return CreateDIBitmap(static_cast<HDC>(saverWindowDC), &info.bmiHeader, CBM_INIT, initialBits, &info,
                          DIB_RGB_COLORS);
}

void presentUpload(void* bitmap, int32_t byteCount, const void* pixels)
{
    SetBitmapBits(static_cast<HBITMAP>(bitmap), static_cast<DWORD>(byteCount), pixels);
}

void presentBlit(void* bitmap, int x, int y, int width, int height)
{
    blitToBackBuffer(backBuffer, bitmap, x, y, width, height);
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
    if (renderThreadStopped) {
        SetEvent(renderThreadStopped);
    }
    PostMessageA(static_cast<HWND>(saverWindow), WM_DESTROY, 0, 0);
}
