// A console helper for the Wine tests: reports what the saver leaves in the shared window and display state,
// the settings it stored and the dialog template its file holds; opens a window of its own to take the
// foreground, and stands in for the mail and web handlers the dialog's links start.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "resources/dialog_ids.h"
#include "resources/product.h"
#include "tests/wine/probe_output.h"

// The classes a template names by ordinal 0x80 to 0x85; printed bare, while names the template
// spells out are printed quoted.
static const char* const kPredefinedClasses[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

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
    std::printf("%lu %lu %lu\n", static_cast<unsigned long>(mode.dmPelsWidth),
                static_cast<unsigned long>(mode.dmPelsHeight), static_cast<unsigned long>(mode.dmBitsPerPel));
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
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "TaluvexProbe", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 200,
                                  150, nullptr, nullptr, windowClass.hInstance, nullptr);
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

// The values under the saver's key: name, type, data length and text, in the registry's own order.
static int commandValues()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, TALUVEX_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        printOut("no-key\n");
        return 0;
    }
    for (DWORD index = 0;; ++index) {
        char name[64];
        BYTE data[64];
        DWORD nameLength = sizeof name, type = 0, dataLength = sizeof data;
        if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS)
            break;
        printOut("value %s %lu %lu \"", name, type, dataLength);
        for (DWORD i = 0; i < dataLength; ++i) {
            if (data[i] >= 0x20 && data[i] < 0x7F)
                printOut("%c", data[i]);
            else
                printOut("\\x%02X", data[i]);
        }
        printOut("\"\n");
    }
    RegCloseKey(key);
    return 0;
}

// One text field of a dialog template (an ordinal or a UTF-16 string) into out; returns what follows.
static const BYTE* templateText(const BYTE* at, char* out, size_t capacity)
{
    const WORD* words = reinterpret_cast<const WORD*>(at);
    if (words[0] == 0xFFFF) {
        const WORD ordinal = words[1];
        if (ordinal >= 0x80 && ordinal <= 0x85)
            snprintf(out, capacity, "%s", kPredefinedClasses[ordinal - 0x80]);
        else
            snprintf(out, capacity, "#%u", ordinal);
        return at + 4;
    }
    int length = 0;
    while (words[length])
        ++length;
    out[0] = '"';
    int size = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const wchar_t*>(words), length, out + 1,
                                   static_cast<int>(capacity) - 3, nullptr, nullptr);
    size = size > 0 ? size : 0;
    out[size + 1] = '"';
    out[size + 2] = 0;
    return at + 2 * (length + 1);
}

static const BYTE* alignDword(const BYTE* at, const BYTE* base)
{
    return base + ((at - base + 3) & ~3);
}

static BOOL CALLBACK printLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR)
{
    printOut("language %04x\n", language);
    return TRUE;
}

// Dialog template 112 as the module holds it: languages, header, font and every control's bits.
static int commandTemplate(const char* modulePath)
{
    HMODULE module = LoadLibraryExA(modulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return failWith("cannot load the module");
    EnumResourceLanguagesW(module, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(IDD_SETTINGS), printLanguage, 0);
    HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(IDD_SETTINGS),
                                  MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT));
    if (!found)
        return failWith("no Russian template 112");
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    const DLGTEMPLATE* header = reinterpret_cast<const DLGTEMPLATE*>(base);
    char menu[256], className[256], title[256], face[256];
    const BYTE* at = base + 18;
    at = templateText(at, menu, sizeof menu);
    at = templateText(at, className, sizeof className);
    at = templateText(at, title, sizeof title);
    printOut("dialog %08lx %08lx %d %d %d %d menu %s class %s title %s\n", header->style, header->dwExtendedStyle,
             header->x, header->y, header->cx, header->cy, menu, className, title);
    if (header->style & DS_SETFONT) {
        const WORD points = *reinterpret_cast<const WORD*>(at);
        at = templateText(at + 2, face, sizeof face);
        printOut("font %u %s\n", points, face);
    }
    for (int i = 0; i < header->cdit; ++i) {
        at = alignDword(at, base);
        const DLGITEMTEMPLATE* item = reinterpret_cast<const DLGITEMTEMPLATE*>(at);
        char itemClass[256], itemText[512];
        at = templateText(at + 18, itemClass, sizeof itemClass);
        at = templateText(at, itemText, sizeof itemText);
        const WORD extra = *reinterpret_cast<const WORD*>(at);
        at += 2 + extra;
        printOut("item %d %s %08lx %08lx %d %d %d %d %s\n", static_cast<int>(static_cast<short>(item->id)), itemClass,
                 item->style, item->dwExtendedStyle, item->x, item->y, item->cx, item->cy, itemText);
    }
    FreeLibrary(module);
    return 0;
}

// Stands in for a mail or web handler: writes the command line and the show command it was given.
static int commandRecord(const char* path)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    FILE* file = fopen(path, "wb");
    if (!file)
        return failWith("cannot write the record");
    const wchar_t* commandLine = GetCommandLineW();
    char utf8[2048];
    const int size = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, utf8, sizeof utf8, nullptr, nullptr);
    fprintf(file, "command %s\nshow %d\n", size > 0 ? utf8 : "",
            (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1);
    fclose(file);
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
    if (argc == 2 && std::strcmp(argv[1], "values") == 0) {
        return commandValues();
    }
    if (argc == 3 && std::strcmp(argv[1], "template") == 0) {
        return commandTemplate(argv[2]);
    }
    if (argc >= 3 && std::strcmp(argv[1], "record") == 0) {
        return commandRecord(argv[2]);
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
    std::fprintf(
        stderr,
        "usage: wineprobe cursor | cursorpos | modes | desktop | mode | monitors | find CLASS TITLE | exists CLASS "
        "TITLE | stay SECONDS | box TITLE | window TITLE [X Y] | values | template MODULE | record FILE ARGS...\n");
    return 2;
}
