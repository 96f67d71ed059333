// The screen saver's process entry: single-instance test, run mode, settings dialog or the saver run.
#include <windows.h>

#include "display/fullscreen_win32.h"
#include "display/present_win32.h"
#include "display/video.h"
#include "engine/render.h"
#include "host/input.h"
#include "host/window_win32.h"
#include "resources/dialog_ids.h"
#include "resources/product.h"
#include "settings/dialog_win32.h"
#include "settings/settings.h"
#include "settings/store.h"

static HWND previousForeground = nullptr; // foreground window at start; none when it was the task bar

// The render thread's start routine in the platform's form.
static DWORD WINAPI renderThreadStart(LPVOID)
{
    return renderThreadMain(nullptr);
}

// The saver run; false when it ended early (no such mode, no full screen, no thread), else the loop's exit code.
static bool runSaver(HINSTANCE instance, int& exitCode)
{
    if (!selectVideoMode(saverWindowDC, saverSettings.res)) {
        return false;
    }
    ShowCursor(FALSE);
    if (!openFullScreen(saverWindow)) {
        return false;
    }
    coverOtherMonitors(instance);
    // Without its stop signal the surfaces could not be released safely: end here, giving the display back.
    renderThreadStopped = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!renderThreadStopped) {
        closeFullScreen();
        return false;
    }
    presentAttach(saverWindow, saverWindowDC, renderThreadStopped);
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, renderThreadStart, nullptr, 0, &threadId);
    if (!thread) {
        return false;
    }
    SetThreadPriority(thread, saverSettings.priorityThread - 1);

    BOOL previousState = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &previousState, 0);
    MSG message = {};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &previousState, 0);
    exitCode = static_cast<int>(message.wParam);
    return true;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int showCommand)
{
    if (FindWindowA(TALUVEX_WINDOW_CLASS, TALUVEX_WINDOW_TITLE)) {
        return 0;
    }
    RunMode mode = chooseRunMode(arguments);

    previousForeground = GetForegroundWindow();
    if (previousForeground == FindWindowA("Shell_TrayWnd", nullptr)) {
        previousForeground = nullptr;
    }

    registerSaverClass(instance);
    if (!createSaverWindow(instance, showCommand)) {
        return 0;
    }
    loadSettings();

    int exitCode = 0;
    if (mode == RunModeSettings) {
        registerDialogClasses();
        DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_SETTINGS), saverWindow, settingsDialogProc,
                        reinterpret_cast<LPARAM>(saverWindowDC));
    } else if (mode == RunModeSaver) {
        if (!runSaver(instance, exitCode)) {
            return 0;
        }
    }

    if (previousForeground) {
        SetForegroundWindow(previousForeground);
    }
    return exitCode;
}
