// A console helper for the Wine tests: reports what the saver leaves in the shared window and display state,
// and opens a window of its own to take the foreground.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

// Prints "shown" or "hidden" for the pointer of the foreground input.
static int printCursor()
{
    CURSORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info)) {
        return 2;
    }
    std::printf("%s\n", (info.flags & CURSOR_SHOWING) ? "shown" : "hidden");
    return 0;
}

// Prints the pointer's screen position as the window manager holds it.
static int printCursorPosition()
{
    POINT point;
    if (!GetCursorPos(&point)) {
        return 2;
    }
    std::printf("%ld %ld\n", static_cast<long>(point.x), static_cast<long>(point.y));
    return 0;
}

// Prints the display's mode list, one "width height bits" a line.
static int printModes()
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    for (DWORD index = 0; EnumDisplaySettingsA(nullptr, index, &mode); ++index) {
        std::printf("%lu %lu %lu\n", static_cast<unsigned long>(mode.dmPelsWidth),
                    static_cast<unsigned long>(mode.dmPelsHeight), static_cast<unsigned long>(mode.dmBitsPerPel));
    }
    return 0;
}

// Prints the desktop's current "width height bits" as the screen's device context reports it.
static int printDesktop()
{
    HDC screen = GetDC(nullptr);
    std::printf("%d %d %d\n", GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES),
                GetDeviceCaps(screen, BITSPIXEL));
    ReleaseDC(nullptr, screen);
    return 0;
}

static BOOL CALLBACK printMonitor(HMONITOR, HDC, LPRECT area, LPARAM)
{
    std::printf("%ld %ld %ld %ld\n", static_cast<long>(area->left), static_cast<long>(area->top),
                static_cast<long>(area->right - area->left), static_cast<long>(area->bottom - area->top));
    return TRUE;
}

// Prints every monitor the window manager knows as "left top width height", one a line.
static int printMonitors()
{
    return EnumDisplayMonitors(nullptr, nullptr, printMonitor, 0) ? 0 : 2;
}

// Prints the display's current mode, "width height bits", as the display settings report it.
static int printMode()
{
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        return 2;
    }
    std::printf("%lu %lu %lu\n", static_cast<unsigned long>(mode.dmPelsWidth), static_cast<unsigned long>(mode.dmPelsHeight),
                static_cast<unsigned long>(mode.dmBitsPerPel));
    return 0;
}

// Prints the text of the message box titled title; exit code 1 when there is none.
static int printBoxText(const char* title)
{
    HWND box = FindWindowA("#32770", title);
    char text[512];
    if (!box || !GetDlgItemTextA(box, 0xFFFF, text, sizeof text)) {
        return 1;
    }
    std::printf("%s", text);
    return 0;
}

// Exit code 0 when a top-level window of this class and title exists, 1 when not.
static int findWindow(const char* className, const char* title)
{
    return FindWindowA(className, title) ? 0 : 1;
}

static LRESULT CALLBACK probeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Opens a visible white window titled title at x, y, brings it to the foreground and runs until it is closed.
static int runWindow(const char* title, int x, int y)
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = probeWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = "TaluvexProbe";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "TaluvexProbe", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y,
                                  200, 150, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) {
        return 2;
    }
    SetForegroundWindow(window);
    SetFocus(window);
    std::printf("open\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "cursor") == 0) {
        return printCursor();
    }
    if (argc == 2 && std::strcmp(argv[1], "cursorpos") == 0) {
        return printCursorPosition();
    }
    if (argc == 2 && std::strcmp(argv[1], "modes") == 0) {
        return printModes();
    }
    if (argc == 2 && std::strcmp(argv[1], "desktop") == 0) {
        return printDesktop();
    }
    if (argc == 2 && std::strcmp(argv[1], "mode") == 0) {
        return printMode();
    }
    if (argc == 2 && std::strcmp(argv[1], "monitors") == 0) {
        return printMonitors();
    }
    if (argc == 4 && std::strcmp(argv[1], "find") == 0) {
        return findWindow(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "exists") == 0) {
        // The answer as text, for callers that cannot see the exit code (a program run in a virtual desktop).
        std::printf("%s\n", findWindow(argv[2], argv[3]) == 0 ? "yes" : "no");
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "stay") == 0) {
        // Holds a virtual desktop open for a while without a window of its own.
        Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "box") == 0) {
        return printBoxText(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "window") == 0) {
        return runWindow(argv[2], 10, 10);
    }
    if (argc == 5 && std::strcmp(argv[1], "window") == 0) {
        return runWindow(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    }
    std::fprintf(stderr, "usage: wineprobe cursor | cursorpos | modes | desktop | mode | monitors | find CLASS TITLE | exists CLASS TITLE | stay SECONDS | box TITLE | window TITLE [X Y]\n");
    return 2;
}
