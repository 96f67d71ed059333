// A ddraw.dll for the Wine tests, placed beside the saver under a native-first override: it forwards
// to the system's DirectDraw and, as the environment asks, fails one step of opening the full screen,
// stalls a flip for ever, or loses the flip chain until its primary surface is restored (and then, as
// DirectDraw promises nothing of a restored surface's contents, leaves both surfaces white). It writes
// what it saw to a log: the chain restored, a surface released while a flip was still inside it.
//   TALUVEX_DDRAW_FAIL=1..5  fail DirectDrawCreate, SetCooperativeLevel, SetDisplayMode, CreateSurface
//                            or GetAttachedSurface with the code kStepFailure + step
//   TALUVEX_DDRAW_STALL=N    the N-th flip never returns
//   TALUVEX_DDRAW_LOSE=N     from the N-th flip on, the chain is lost until the primary is restored
//   TALUVEX_DDRAW_REFUSE=N   the N-th flip fails with kFlipRefused and flips nothing
//   TALUVEX_DDRAW_LOG=PATH   where the log lines go
#define CINTERFACE
#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstdlib>

typedef HRESULT(WINAPI* CreateFunction)(GUID*, IDirectDraw**, IUnknown*);

constexpr HRESULT kStepFailure = MAKE_HRESULT(1, 0x876, 0xF00); // step n fails with this plus n
constexpr HRESULT kFlipRefused = MAKE_HRESULT(1, 0x876, 0xF10); // what a refused flip returns

// The faults asked for, read once.
static int failingStep; // 1..5, 0 for none
static long stallAt;    // flip number that never returns, 0 for none
static long loseAt;     // flip number from which the chain is lost, 0 for none
static long refuseAt;   // flip number that fails without flipping, 0 for none
static char logPath[MAX_PATH];

// The system's DirectDraw and the tables the wrapped objects now use.
static CreateFunction systemCreate;
static IDirectDrawVtbl drawTable;
static IDirectDrawVtbl* systemDraw;
static IDirectDrawSurfaceVtbl primaryTable;
static IDirectDrawSurfaceVtbl* systemPrimary;
static IDirectDrawSurfaceVtbl backTable;
static IDirectDrawSurfaceVtbl* systemBack;
static IDirectDrawSurface* backSurface; // the chain's back buffer, once the saver has asked for it

// What the render thread does with the chain.
static volatile long flips;      // flips asked for so far
static volatile long insideFlip; // a flip has not returned yet
static volatile long lost;       // the chain is lost until the primary is restored

static void logLine(const char* line)
{
    if (!logPath[0]) {
        return;
    }
    FILE* file = std::fopen(logPath, "a");
    if (file) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

static long environmentNumber(const char* name)
{
    char text[32];
    return GetEnvironmentVariableA(name, text, sizeof text) ? std::atol(text) : 0;
}

static HRESULT failureOf(int step)
{
    return kStepFailure + step;
}

static HRESULT WINAPI flip(IDirectDrawSurface* surface, IDirectDrawSurface* target, DWORD flags)
{
    const long number = InterlockedIncrement(&flips);
    if (loseAt && number == loseAt) {
        lost = 1;
        logLine("lost");
    }
    if (lost) {
        return DDERR_SURFACELOST;
    }
    if (refuseAt && number == refuseAt) {
        logLine("refused");
        return kFlipRefused;
    }
    InterlockedExchange(&insideFlip, 1);
    if (stallAt && number == stallAt) {
        logLine("stalled");
        Sleep(INFINITE);
    }
    const HRESULT result = systemPrimary->Flip(surface, target, flags);
    InterlockedExchange(&insideFlip, 0);
    return result;
}

// Fills the whole of surface with white, through the system's own blit of that surface.
static void fillWhite(IDirectDrawSurface* surface, IDirectDrawSurfaceVtbl* table)
{
    DDBLTFX effects = {};
    effects.dwSize = sizeof effects;
    effects.dwFillColor = 0xFFFFFFFF;
    table->Blt(surface, nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
}

static HRESULT WINAPI restorePrimary(IDirectDrawSurface* surface)
{
    const bool wasLost = lost;
    lost = 0;
    const HRESULT result = systemPrimary->Restore(surface);
    if (wasLost) {
        fillWhite(surface, systemPrimary);
        if (backSurface) {
            fillWhite(backSurface, systemBack);
        }
        logLine("restored");
    }
    return result;
}

static ULONG WINAPI releasePrimary(IDirectDrawSurface* surface)
{
    if (insideFlip) {
        logLine("released while in use");
    }
    return systemPrimary->Release(surface);
}

// A surface of a flip chain is restored only through the chain's primary, as on Windows.
static HRESULT WINAPI restoreBack(IDirectDrawSurface*)
{
    return DDERR_IMPLICITLYCREATED;
}

static HRESULT WINAPI backContext(IDirectDrawSurface* surface, HDC* context)
{
    if (lost) {
        return DDERR_SURFACELOST;
    }
    return systemBack->GetDC(surface, context);
}

static HRESULT WINAPI attachedSurface(IDirectDrawSurface* surface, DDSCAPS* caps, IDirectDrawSurface** found)
{
    if (failingStep == 5) {
        return failureOf(5);
    }
    const HRESULT result = systemPrimary->GetAttachedSurface(surface, caps, found);
    if (result == DD_OK && *found) {
        systemBack = (*found)->lpVtbl;
        backTable = *systemBack;
        backTable.Restore = restoreBack;
        backTable.GetDC = backContext;
        (*found)->lpVtbl = &backTable;
        backSurface = *found;
    }
    return result;
}

static HRESULT WINAPI cooperativeLevel(IDirectDraw* draw, HWND window, DWORD flags)
{
    return failingStep == 2 ? failureOf(2) : systemDraw->SetCooperativeLevel(draw, window, flags);
}

static HRESULT WINAPI displayMode(IDirectDraw* draw, DWORD width, DWORD height, DWORD bits)
{
    return failingStep == 3 ? failureOf(3) : systemDraw->SetDisplayMode(draw, width, height, bits);
}

static HRESULT WINAPI createSurface(IDirectDraw* draw, DDSURFACEDESC* description, IDirectDrawSurface** made,
                                    IUnknown* outer)
{
    if (failingStep == 4) {
        return failureOf(4);
    }
    const HRESULT result = systemDraw->CreateSurface(draw, description, made, outer);
    if (result == DD_OK && *made && (description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE)) {
        systemPrimary = (*made)->lpVtbl;
        primaryTable = *systemPrimary;
        primaryTable.Flip = flip;
        primaryTable.Restore = restorePrimary;
        primaryTable.Release = releasePrimary;
        primaryTable.GetAttachedSurface = attachedSurface;
        (*made)->lpVtbl = &primaryTable;
    }
    return result;
}

// The system's DirectDrawCreate, loaded on first use (not while the loader runs DllMain).
static void loadSystem()
{
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, MAX_PATH - 16);
    if (length == 0 || length >= MAX_PATH - 16) {
        return;
    }
    lstrcatA(system, "\\ddraw.dll");
    HMODULE real = LoadLibraryA(system);
    if (real) {
        systemCreate =
            reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(real, "DirectDrawCreate")));
    }
}

extern "C" __declspec(dllexport) HRESULT WINAPI DirectDrawCreate(GUID* driver, IDirectDraw** made, IUnknown* outer)
{
    if (failingStep == 1) {
        return failureOf(1);
    }
    if (!systemCreate) {
        loadSystem();
    }
    if (!systemCreate) {
        return DDERR_GENERIC;
    }
    const HRESULT result = systemCreate(driver, made, outer);
    if (result == DD_OK && *made) {
        systemDraw = (*made)->lpVtbl;
        drawTable = *systemDraw;
        drawTable.SetCooperativeLevel = cooperativeLevel;
        drawTable.SetDisplayMode = displayMode;
        drawTable.CreateSurface = createSurface;
        (*made)->lpVtbl = &drawTable;
    }
    return result;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    failingStep = static_cast<int>(environmentNumber("TALUVEX_DDRAW_FAIL"));
    stallAt = environmentNumber("TALUVEX_DDRAW_STALL");
    loseAt = environmentNumber("TALUVEX_DDRAW_LOSE");
    refuseAt = environmentNumber("TALUVEX_DDRAW_REFUSE");
    if (!GetEnvironmentVariableA("TALUVEX_DDRAW_LOG", logPath, sizeof logPath)) {
        logPath[0] = 0;
    }
    return TRUE;
}
