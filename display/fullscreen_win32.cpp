// The exclusive full-screen display on DirectDraw's first interfaces: open, close, blit and flip.
#include "display/fullscreen_win32.h"

#include <cstring>
#include <cwchar>

#include "display/video.h"

// The display while full screen is open.
static IDirectDraw* directDrawObject = nullptr;      // the display object
static IDirectDrawSurface* primarySurface = nullptr; // the visible root of the flip chain
IDirectDrawSurface* backBuffer = nullptr;            // attached to the primary; never released on its own
long chainUpsets = 0;                                // times the buffers stopped holding the frames last shown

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

bool openFullScreen(HWND owner)
{
    HRESULT result = openSteps(owner);
    if (result == DD_OK) {
        return true;
    }
    // Releasing DirectDraw gives the mode back, yet now and then (under Wine) the mode set stays
    // until the process ends: the desktop's own mode is asked for as well, so that the message
    // shows on the desktop as it was.
    closeFullScreen();
    ChangeDisplaySettingsW(nullptr, 0);
    wchar_t text[64];
    std::swprintf(text, sizeof text / sizeof text[0], L"Direct Draw Init Failed (%08lx)\n",
                  static_cast<unsigned long>(result));
    MessageBoxW(owner, text, L"ERROR", MB_OK);
    return false;
}

void closeFullScreen()
{
    if (!directDrawObject) {
        return;
    }
    if (primarySurface) {
        primarySurface->Release();
        primarySurface = nullptr;
    }
    directDrawObject->Release();
    directDrawObject = nullptr;
}

// Fills the whole of surface with black; a colour fill needs no memory of its own.
static void fillBlack(IDirectDrawSurface* surface)
{
    DDBLTFX effects;
    std::memset(&effects, 0, sizeof effects);
    effects.dwSize = sizeof effects;
    effects.dwFillColor = 0;
    surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
}

// A lost chain comes back through its primary surface: DirectDraw refuses to restore a surface of a
// flip chain on its own. A restored surface keeps nothing of what it showed, so both are made black
// again, or the border around the drawing area, drawn only once at the start, would stay whatever
// the memory held. The frame that found the chain lost is skipped; the next one draws again. Any
// failure means the buffers may not hold the frames last shown.
static void restoreIfLost(HRESULT result)
{
    if (result != DD_OK) {
        chainUpsets++;
    }
    if (result == DDERR_SURFACELOST && primarySurface && primarySurface->Restore() == DD_OK) {
        fillBlack(backBuffer);
        fillBlack(primarySurface);
    }
}

HRESULT blitToBackBuffer(IDirectDrawSurface* target, HDC source, int x, int y, const RECT* parts, int count)
{
    if (!target || !source) {
        return E_FAIL;
    }
    HDC surfaceContext = nullptr;
    HRESULT result = target->GetDC(&surfaceContext);
    if (result == DD_OK) {
        for (int i = 0; i < count; i++) {
            const RECT& part = parts[i];
            BitBlt(surfaceContext, x + part.left, y + part.top, part.right - part.left, part.bottom - part.top, source,
                   part.left, part.top, SRCCOPY);
        }
        target->ReleaseDC(surfaceContext);
    }
    restoreIfLost(result);
    return result;
}

void flipScreen()
{
    restoreIfLost(primarySurface->Flip(nullptr, DDFLIP_WAIT));
}
