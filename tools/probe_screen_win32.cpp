// The Windows probes' full screen: the probe window, the display mode and the backend's attachment.
#include "tools/probe_screen_win32.h"

#include <cstdint>
#include <cstdio>

#include "display/fullscreen_win32.h"
#include "display/present_win32.h"
#include "display/video_win32.h"

// Handles the probe window's messages the default way; full screen needs nothing more.
static LRESULT CALLBACK probeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The backend comes last: presentUse, videoUse and the attachment run only once the window is full
// screen, so a failure on the way returns null with no backend chosen.
HWND openProbeScreen(const char* windowClass, int width, int height, int bitsPerPixel)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA registration = {};
    registration.lpfnWndProc = probeWindowProc;
    registration.hInstance = instance;
    registration.lpszClassName = windowClass;
    // The result is not looked at. A class left registered by an earlier call makes this one fail,
    // yet the window can still be made from it; without the class, CreateWindowExA gives the null
    // handled below.
    RegisterClassA(&registration);
    HWND window = CreateWindowExA(0, windowClass, windowClass, WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                  instance, nullptr);
    if (!window) {
        std::printf("error: no window\n");
        return nullptr;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    HDC windowContext = GetDC(window);
    // openFullScreen is handed the window alone, so the mode has to stand in videoMode before the
    // call.
    videoMode = {static_cast<int16_t>(width), static_cast<int16_t>(height), static_cast<int16_t>(bitsPerPixel)};
    if (!openFullScreen(window)) {
        std::printf("error: no full screen at %dx%dx%d\n", width, height, bitsPerPixel);
        DestroyWindow(window);
        return nullptr;
    }
    presentUse(win32Present);
    videoUse(win32Video);
    presentWin32Attach(window, windowContext, nullptr);
    return window;
}

void pumpMessages()
{
    MSG message;
    // PeekMessageA returns at once on an empty queue, so the loop drains what waits and does not
    // block as GetMessage would.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
