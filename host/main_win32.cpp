// The screen saver's process entry: run mode, single-instance test, settings dialog or the saver run.
#include <windows.h>

#include "display/fullscreen_win32.h"
#include "display/present_win32.h"
#include "display/video_win32.h"
#include "engine/render.h"
#include "host/input.h"
#include "host/window_win32.h"
#include "resources/dialog_ids.h"
#include "resources/product.h"
#include "host/dialog_win32.h"
#include "settings/settings.h"
#include "settings/store.h"

static HWND previousForeground = nullptr; // foreground window at start; none when it was the task bar
static HANDLE saverMutex = nullptr;       // held by the one running saver until its process ends
static HANDLE settingsMutex = nullptr;    // held by the one settings dialog's process until it ends

constexpr DWORD kDialogWaitMs = 5000; // how long a second settings start waits for the first one's dialog
constexpr DWORD kDialogPollMs = 50;   // between two looks for it

// The one saver: the system makes the named mutex for exactly one process, so of two started at the
// same moment one goes on and the other learns at once that a saver runs. Nothing but a saver takes
// it, so an open settings dialog does not keep the saver from running.
static bool takeSaverMutex()
{
    saverMutex = CreateMutexW(nullptr, FALSE, L"" TALUVEX_SAVER_MUTEX);
    return saverMutex && GetLastError() != ERROR_ALREADY_EXISTS;
}

// The one settings dialog: of two started at the same moment, the system makes the named mutex for
// exactly one.
static bool takeSettingsMutex()
{
    settingsMutex = CreateMutexW(nullptr, FALSE, L"" TALUVEX_SETTINGS_MUTEX);
    return settingsMutex && GetLastError() != ERROR_ALREADY_EXISTS;
}

// Brings the settings dialog another process holds (or is opening) to the front, waiting a while
// for it to show.
static void raiseOpenDialog()
{
    for (DWORD waited = 0; waited < kDialogWaitMs; waited += kDialogPollMs) {
        const HWND owner = FindWindowW(L"" TALUVEX_WINDOW_CLASS, L"" TALUVEX_WINDOW_TITLE);
        const HWND dialog = owner ? GetLastActivePopup(owner) : nullptr;
        if (dialog && dialog != owner) {
            SetForegroundWindow(dialog);
            return;
        }
        Sleep(kDialogPollMs);
    }
}

// A saver runs or is starting: the mutex only a saver takes is there.
static bool saverRuns()
{
    HANDLE starting = OpenMutexW(SYNCHRONIZE, FALSE, L"" TALUVEX_SAVER_MUTEX);
    if (!starting) {
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    CloseHandle(starting);
    return true;
}

// Another copy runs: its window (a saver, or the settings dialog) exists, or a saver is starting.
static bool anotherCopyRuns()
{
    return FindWindowW(L"" TALUVEX_WINDOW_CLASS, L"" TALUVEX_WINDOW_TITLE) || saverRuns();
}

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
    if (!openFullScreen(win32SaverWindow)) {
        return false;
    }
    coverOtherMonitors(instance);
    // Without its stop signal the surfaces could not be released safely: end here, giving the display back.
    renderThreadStopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!renderThreadStopped) {
        closeFullScreen();
        return false;
    }
    presentWin32Attach(win32SaverWindow, saverWindowDC, renderThreadStopped);
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, renderThreadStart, nullptr, 0, &threadId);
    if (!thread) {
        return false;
    }
    SetThreadPriority(thread, saverSettings.priorityThread - 1);

    BOOL previousState = FALSE;
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, TRUE, &previousState, 0);
    MSG message = {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, FALSE, &previousState, 0);
    exitCode = static_cast<int>(message.wParam);
    return true;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR arguments, int showCommand)
{
    const RunMode mode = chooseRunMode(arguments);
    if (mode == RunModeSettings && !saverRuns() && !takeSettingsMutex()) {
        raiseOpenDialog();
        return 0;
    }
    if (mode == RunModeSaver ? !takeSaverMutex() : anotherCopyRuns()) {
        return 0;
    }
    presentUse(win32Present);
    videoUse(win32Video);

    previousForeground = GetForegroundWindow();
    if (previousForeground == FindWindowW(L"Shell_TrayWnd", nullptr)) {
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
        DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), win32SaverWindow, settingsDialogProc,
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
