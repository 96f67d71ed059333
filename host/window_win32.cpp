// The saver window on the Windows window manager: its class, the off-screen popup and its message handler.
#include "host/window_win32.h"

#include <atomic>

#include "display/fullscreen_win32.h"
#include "engine/render.h"
#include "host/input.h"
#include "resources/product.h"

// The saver window and what it shares with the render thread.
HWND win32SaverWindow = nullptr;      // once created
HDC saverWindowDC = nullptr;          // its device context, never released
HANDLE renderThreadStopped = nullptr; // set by the render thread's close request; made before it starts

// The black windows over every monitor but the primary one while the saver runs.
constexpr int kMaxCovers = 16;        // monitors beyond this many stay uncovered
static HWND coverWindows[kMaxCovers]; // the covers made, in the order the monitors were listed
static int coverCount = 0;            // how many of them exist
static const wchar_t* const kCoverClass = L"" TALUVEX_COVER_CLASS; // their window class

// How long a render thread told to stop may take to finish its frame before the process ends without it.
constexpr DWORD kStopGraceMilliseconds = 3000;
constexpr UINT_PTR kStopTimer = 1; // the timer that watches a stop asked for by input

// The render thread did not stop in time, so it may still be inside a surface: end the process without
// releasing anything. The end of the process gives the display back; the desktop's mode is asked for
// first all the same, and the system is told that no saver runs.
[[noreturn]] static void abandonRenderThread()
{
    ChangeDisplaySettingsW(nullptr, 0);
    BOOL previousState = FALSE;
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, &previousState, 0);
    TerminateProcess(GetCurrentProcess(), 0);
    ExitProcess(0); // reached only if the system refused to terminate the process
}

static void uncoverMonitors(); // destroys the covers; the process's end does it too

// A destroy that did not come from the render thread (Alt+F4 through the default handling) may arrive while it
// still draws: stop it and wait, for a bounded time, for its close request before the surfaces go. Messages
// sent to this thread meanwhile are still handled, so nothing the render thread calls can wait on us.
static void waitForRenderThread()
{
    if (!renderThreadStopped) {
        return;
    }
    keepRunning.store(false, std::memory_order_relaxed);
    const ULONGLONG deadline = GetTickCount64() + kStopGraceMilliseconds;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        const DWORD woken = MsgWaitForMultipleObjects(1, &renderThreadStopped, FALSE, left, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0) {
            return;
        }
        if (woken != WAIT_OBJECT_0 + 1) {
            abandonRenderThread();
        }
        MSG pending;
        PeekMessageW(&pending, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

// Input has just stopped the saver: its render thread gets the same bounded time to close the window.
static void watchStop(HWND window)
{
    if (renderThreadStopped && !keepRunning.load(std::memory_order_relaxed)) {
        SetTimer(window, kStopTimer, kStopGraceMilliseconds, nullptr);
    }
}

static LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        waitForRenderThread();
        closeFullScreen();
        uncoverMonitors();
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        // Nothing of the window's own is shown; validating stops an endless stream of paint messages.
        ValidateRect(window, nullptr);
        return 0;
    case WM_KILLFOCUS:
        inputFocusLost();
        watchStop(window);
        return 0;
    case WM_KEYDOWN:
        inputKeyPressed();
        watchStop(window);
        return 0;
    case WM_MOUSEMOVE:
        notePointerMotion(static_cast<uint32_t>(lParam));
        watchStop(window);
        return 0;
    case WM_TIMER:
        if (wParam == kStopTimer && WaitForSingleObject(renderThreadStopped, 0) != WAIT_OBJECT_0) {
            abandonRenderThread();
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void registerSaverClass(HINSTANCE module)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = saverWindowProc;
    windowClass.hInstance = module;
    windowClass.hIcon = LoadIconW(module, MAKEINTRESOURCEW(TALUVEX_ICON_ID));
    windowClass.lpszClassName = L"" TALUVEX_WINDOW_CLASS;
    windowClass.hIconSm = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    RegisterClassExW(&windowClass);
}

bool createSaverWindow(HINSTANCE instance, int showCommand)
{
    HWND window = CreateWindowExW(0, L"" TALUVEX_WINDOW_CLASS, L"" TALUVEX_WINDOW_TITLE, WS_POPUP,
                                  GetSystemMetrics(SM_CXSCREEN), 0, 100, 100, nullptr, nullptr, instance, nullptr);
    if (!window) {
        return false;
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    saverWindowDC = GetDC(window);
    win32SaverWindow = window;
    return true;
}

// A cover window's input counts as the saver window's: its keys, and its pointer positions taken in the
// saver window's client coordinates, so that a move from one monitor to the next is one step. A click
// activates the cover, and the saver window's loss of the focus ends the saver.
static LRESULT CALLBACK coverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        inputKeyPressed();
        watchStop(win32SaverWindow);
        return 0;
    case WM_MOUSEMOVE: {
        POINT position = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        MapWindowPoints(window, win32SaverWindow, &position, 1);
        notePointerMotion(static_cast<uint32_t>(MAKELONG(position.x, position.y)));
        watchStop(win32SaverWindow);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

static BOOL CALLBACK coverMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM instance)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info) || (info.dwFlags & MONITORINFOF_PRIMARY) || coverCount == kMaxCovers) {
        return TRUE;
    }
    const RECT& area = info.rcMonitor;
    HWND cover = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCoverClass, L"" TALUVEX_WINDOW_TITLE, WS_POPUP,
                                 area.left, area.top, area.right - area.left, area.bottom - area.top, nullptr, nullptr,
                                 reinterpret_cast<HINSTANCE>(instance), nullptr);
    if (cover) {
        ShowWindow(cover, SW_SHOWNOACTIVATE);
        UpdateWindow(cover);
        coverWindows[coverCount++] = cover;
    }
    return TRUE;
}

void coverOtherMonitors(HINSTANCE instance)
{
    WNDCLASSEXW coverClass = {};
    coverClass.cbSize = sizeof coverClass;
    coverClass.lpfnWndProc = coverWindowProc;
    coverClass.hInstance = instance;
    coverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    coverClass.lpszClassName = kCoverClass;
    RegisterClassExW(&coverClass);
    EnumDisplayMonitors(nullptr, nullptr, coverMonitor, reinterpret_cast<LPARAM>(instance));
}

static void uncoverMonitors()
{
    while (coverCount > 0) {
        DestroyWindow(coverWindows[--coverCount]);
    }
}
