// The exclusive full-screen display on DirectDraw's first interfaces: open, close, blit and flip.
#include "display/fullscreen.h"

#include <cstdio>
#include <cstring>

#include <windows.h>
#include <ddraw.h>

#include "display/video.h"

void* directDrawObject = nullptr; // IDirectDraw while full screen is open
void* primarySurface = nullptr;   // IDirectDrawSurface, the visible root of the flip chain
void* backBuffer = nullptr;       // IDirectDrawSurface attached to the primary; never released on its own

static_assert((DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) == 17);
static_assert((DDSD_CAPS | DDSD_BACKBUFFERCOUNT) == 33);
static_assert((DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX) == 536);
static_assert(DDSCAPS_BACKBUFFER == 4 && DDFLIP_WAIT == 1);
static_assert(sizeof(DDSURFACEDESC) == 108 && sizeof(BITMAP) == 24);

// Runs the five opening steps; returns the first non-zero result, or 0 when all succeeded.
static HRESULT openSteps(HWND window)
{
    IDirectDraw* object = nullptr;
    HRESULT result = DirectDrawCreate(nullptr, &object, nullptr);
    if (result != DD_OK) {
        return result;
    }
    directDrawObject = object;

    result = object->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    if (result != DD_OK) {
        return result;
    }
    result = object->SetDisplayMode(videoMode.width, videoMode.height, videoMode.bitsPerPixel);
    if (result != DD_OK) {
        return result;
    }

    DDSURFACEDESC description;
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    description.dwBackBufferCount = 1;
    description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface* primary = nullptr;
    result = object->CreateSurface(&description, &primary, nullptr);
    if (result != DD_OK) {
        return result;
    }
    primarySurface = primary;

    DDSCAPS backCaps = {DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    result = primary->GetAttachedSurface(&backCaps, &back);
    if (result != DD_OK) {
        return result;
    }
    backBuffer = back;
    return DD_OK;
}

bool openFullScreen(void* window)
{
    HWND owner = static_cast<HWND>(window);
    HRESULT result = openSteps(owner);
    if (result == DD_OK) {
        return true;
    }
    closeFullScreen();
    char text[64];
    std::snprintf(text, sizeof text, "Direct Draw Init Failed (%08lx)\n", static_cast<unsigned long>(result));
    MessageBoxA(owner, text, "ERROR", MB_OK);
    return false;
}

void closeFullScreen()
{
    if (!directDrawObject) {
        return;
    }
    if (primarySurface) {
        static_cast<IDirectDrawSurface*>(primarySurface)->Release();
        primarySurface = nullptr;
    }
    static_cast<IDirectDraw*>(directDrawObject)->Release();
    directDrawObject = nullptr;
}

int32_t blitToBackBuffer(void* surface, void* bitmap, int x, int y, int width, int height)
{
    if (!surface || !bitmap) {
        return static_cast<int32_t>(E_FAIL);
    }
    IDirectDrawSurface* target = static_cast<IDirectDrawSurface*>(surface);
    target->Restore();

    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory) {
        OutputDebugStringA("createcompatible dc failed\n");
    }
    SelectObject(memory, static_cast<HBITMAP>(bitmap));

    BITMAP picture;
    std::memset(&picture, 0, sizeof picture);
    GetObjectA(static_cast<HBITMAP>(bitmap), sizeof picture, &picture);
    if (width == 0) {
        width = picture.bmWidth;
    }
    if (height == 0) {
        height = picture.bmHeight;
    }

    HDC surfaceContext = nullptr;
    HRESULT result = target->GetDC(&surfaceContext);
    if (result == DD_OK) {
        BitBlt(surfaceContext, x, y, width, height, memory, 0, 0, SRCCOPY);
        target->ReleaseDC(surfaceContext);
    }
    DeleteDC(memory);
    return static_cast<int32_t>(result);
}

void flipScreen()
{
    static_cast<IDirectDrawSurface*>(primarySurface)->Flip(nullptr, DDFLIP_WAIT);
}
