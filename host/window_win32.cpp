// The saver window on the Windows window manager: its class, the off-screen popup and its message handler.
#include "host/window_win32.h"

#include <atomic>

#include "display/fullscreen_win32.h"
#include "engine/render.h"
#include "host/input.h"
#include "resources/product.h"

// The saver window and what it shares with the render thread.
HWND saverWindow = nullptr;           // once created
HDC saverWindowDC = nullptr;          // its device context, never released
HANDLE renderThreadStopped = nullptr; // set by the render thread's close request; made before it starts

// A destroy that did not come from the render thread (Alt+F4 through the default handling) may arrive while it
// still draws: stop it and wait for its close request before the surfaces go. Messages sent to this thread
// meanwhile are still handled, so nothing the render thread calls can wait on us.
static void waitForRenderThread()
{
    if (!renderThreadStopped) {
        return;
    }
    keepRunning.store(false, std::memory_order_relaxed);
    while (MsgWaitForMultipleObjects(1, &renderThreadStopped, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG pending;
        PeekMessageA(&pending, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

static LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        waitForRenderThread();
        closeFullScreen();
        PostQuitMessage(0);
        return 0;
    case WM_PAINT:
        // Nothing of the window's own is shown; validating stops an endless stream of paint messages.
        ValidateRect(window, nullptr);
        return 0;
    case WM_KILLFOCUS:
        noteFocusLost();
        return 0;
    case WM_KEYDOWN:
        noteKeyDown();
        return 0;
    case WM_MOUSEMOVE:
        notePointerMotion(static_cast<uint32_t>(lParam));
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void registerSaverClass(HINSTANCE module)
{
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = saverWindowProc;
    windowClass.hInstance = module;
    windowClass.hIcon = LoadIconA(module, MAKEINTRESOURCEA(TALUVEX_ICON_ID));
    windowClass.lpszClassName = TALUVEX_WINDOW_CLASS;
    windowClass.hIconSm = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    RegisterClassExA(&windowClass);
}

bool createSaverWindow(HINSTANCE instance, int showCommand)
{
    HWND window = CreateWindowExA(0, TALUVEX_WINDOW_CLASS, TALUVEX_WINDOW_TITLE, WS_POPUP, GetSystemMetrics(SM_CXSCREEN),
                                  0, 100, 100, nullptr, nullptr, instance, nullptr);
    if (!window) {
        return false;
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    saverWindowDC = GetDC(window);
    saverWindow = window;
    return true;
}
