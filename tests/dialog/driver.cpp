// Test driver for the settings dialog under Wine: finds the running dialog and acts on it with the
// messages a user's clicks produce, reports its controls, template, message boxes and stored values.
#include <windows.h>
#include <commctrl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/dialog_ids.h"

// The search for a top-level dialog window (class #32770) owned by a given window.
struct OwnedSearch {
    HWND owner;
    HWND found;
};

// The list's notification of a new choice, sent from a thread of its own.
struct Selection {
    HWND dialog;
    HWND list;
};

static const char* const kSaverKey = "Software\\Brisendo Software\\Taluvex"; // where the dialog saves
static const DWORD kPollMilliseconds = 20;                                   // pause between two looks

// The seven value statics in the order the dialog fills them in.
static const int kValueStatics[] = {IDC_QUALITY_VALUE,    IDC_ZOOM_VALUE,        IDC_LIFETIME_VALUE,
                                    IDC_BRIGHTNESS_VALUE, IDC_DEFORMATION_VALUE, IDC_NOT_REPLAY_VALUE,
                                    IDC_MORPHING_VALUE};

// The classes a template names by ordinal 0x80 to 0x85; printed bare, while names the template
// spells out are printed quoted.
static const char* const kPredefinedClasses[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};

static Selection pendingSelection; // read by the notifying thread, which may outlive its command

// Writes raw bytes to standard output, untouched by any text-mode translation.
static void writeOut(const char* text, size_t length)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}

static void printOut(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length > 0)
        writeOut(line, static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1);
}

static int failWith(const char* message)
{
    fprintf(stderr, "driver: %s\n", message);
    return 1;
}

// UTF-16 text as UTF-8, quoted so that blanks at either end stay visible.
static void printWide(const wchar_t* text, int length)
{
    char utf8[2048];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, sizeof utf8, nullptr, nullptr);
    writeOut("\"", 1);
    writeOut(utf8, size > 0 ? static_cast<size_t>(size) : 0);
    writeOut("\"", 1);
}

static void printWindowText(HWND window)
{
    wchar_t text[512];
    const int length = GetWindowTextW(window, text, 512);
    printWide(text, length);
}

static bool pastDeadline(ULONGLONG deadline)
{
    return GetTickCount64() >= deadline;
}

static ULONGLONG deadlineAfter(const char* seconds)
{
    return GetTickCount64() + static_cast<ULONGLONG>(atof(seconds) * 1000.0);
}

static BOOL CALLBACK findOwnedDialog(HWND window, LPARAM data)
{
    OwnedSearch* search = reinterpret_cast<OwnedSearch*>(data);
    char className[32];
    if (GetWindow(window, GW_OWNER) != search->owner || !GetClassNameA(window, className, sizeof className))
        return TRUE;
    if (strcmp(className, "#32770") != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

// A dialog window owned by the given window, or null.
static HWND ownedDialog(HWND owner)
{
    OwnedSearch search = {owner, nullptr};
    if (owner)
        EnumWindows(findOwnedDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The settings dialog: the dialog window owned by the saver's window "Taluvex".
static HWND settingsDialog()
{
    return ownedDialog(FindWindowA("Taluvex", "Taluvex"));
}

static HWND waitSettingsDialog(ULONGLONG deadline)
{
    for (;;) {
        HWND dialog = settingsDialog();
        if (dialog && IsWindowVisible(dialog))
            return dialog;
        if (pastDeadline(deadline))
            return nullptr;
        Sleep(kPollMilliseconds);
    }
}

// Every child in z-order (the template order): id, class, text.
static BOOL CALLBACK printChild(HWND child, LPARAM dialog)
{
    if (GetParent(child) != reinterpret_cast<HWND>(dialog))
        return TRUE;
    char className[64];
    GetClassNameA(child, className, sizeof className);
    printOut("control %d %s ", static_cast<int>(static_cast<short>(GetDlgCtrlID(child))), className);
    printWindowText(child);
    printOut("\n");
    return TRUE;
}

static void printFocus(HWND dialog)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus)
        printOut("focus %d\n", static_cast<int>(static_cast<short>(GetDlgCtrlID(info.hwndFocus))));
    else
        printOut("focus none\n");
}

static void printListItems(HWND list)
{
    const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT item = 0; item < count; ++item) {
        wchar_t text[128];
        const LRESULT length = SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text));
        printOut("list-item %d ", static_cast<int>(item));
        printWide(text, length > 0 ? static_cast<int>(length) : 0);
        printOut("\n");
    }
}

// The dialog as the user sees it: title, owner, every control's text, trackbar, list, checks, focus.
static int commandState(HWND dialog)
{
    printOut("title ");
    printWindowText(dialog);
    printOut("\nowner-is-saver %d\n", GetWindow(dialog, GW_OWNER) == FindWindowA("Taluvex", "Taluvex"));
    EnumChildWindows(dialog, printChild, reinterpret_cast<LPARAM>(dialog));
    HWND trackbar = GetDlgItem(dialog, IDC_PRIORITY_TRACKBAR);
    printOut("trackbar %d %d %d\n", static_cast<int>(SendMessageW(trackbar, TBM_GETPOS, 0, 0)),
             static_cast<int>(SendMessageW(trackbar, TBM_GETRANGEMIN, 0, 0)),
             static_cast<int>(SendMessageW(trackbar, TBM_GETRANGEMAX, 0, 0)));
    HWND list = GetDlgItem(dialog, IDC_VIDEO_MODE_LIST);
    printOut("list-selection %d\n", static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0)));
    printListItems(list);
    printOut("check %d %d\n", IDC_LIGHTING_CHECK,
             static_cast<int>(SendDlgItemMessageW(dialog, IDC_LIGHTING_CHECK, BM_GETCHECK, 0, 0)));
    printOut("check %d %d\n", IDC_COLOUR_CHECK,
             static_cast<int>(SendDlgItemMessageW(dialog, IDC_COLOUR_CHECK, BM_GETCHECK, 0, 0)));
    printFocus(dialog);
    return 0;
}

// WM_HSCROLL from control ID with each scroll code in turn, as the control itself sends it; then
// the seven values as the dialog shows them.
static int commandScroll(HWND dialog, int argc, char** argv)
{
    HWND control = GetDlgItem(dialog, atoi(argv[0]));
    if (!control)
        return failWith("no such control");
    for (int i = 1; i < argc; ++i)
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(atoi(argv[i]), 0), reinterpret_cast<LPARAM>(control));
    printOut("shown");
    for (int id : kValueStatics) {
        char text[32];
        GetDlgItemTextA(dialog, id, text, sizeof text);
        printOut(" %s", text);
    }
    printOut("\n");
    return 0;
}

// A key pressed and released on control ID while it has the focus.
static int commandKey(HWND dialog, const char* id, const char* virtualKey)
{
    HWND control = GetDlgItem(dialog, atoi(id));
    if (!control)
        return failWith("no such control");
    const WPARAM key = strtoul(virtualKey, nullptr, 0);
    SendMessageW(control, WM_KEYDOWN, key, 1);
    SendMessageW(control, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
    printOut("trackbar %d\n", static_cast<int>(SendDlgItemMessageW(dialog, IDC_PRIORITY_TRACKBAR, TBM_GETPOS, 0, 0)));
    return 0;
}

// A button press: BM_CLICK makes the button notify the dialog exactly as a mouse click does.
static int commandClick(HWND dialog, const char* id)
{
    HWND button = GetDlgItem(dialog, atoi(id));
    if (!button)
        return failWith("no such control");
    SendMessageW(button, BM_CLICK, 0, 0);
    return 0;
}

// Sends the list's notification; a message box in answer keeps it waiting.
static DWORD WINAPI notifySelection(void* data)
{
    const Selection* selection = static_cast<const Selection*>(data);
    SendMessageW(selection->dialog, WM_COMMAND, MAKEWPARAM(IDC_VIDEO_MODE_LIST, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(selection->list));
    return 0;
}

// The user picking list entry INDEX: the selection moves and the list tells its dialog. Reports
// "returned" once the dialog has handled the choice, or "box" when it answers with a message box.
static int commandSelect(HWND dialog, const char* index, ULONGLONG deadline)
{
    Selection& selection = pendingSelection;
    selection = {dialog, GetDlgItem(dialog, IDC_VIDEO_MODE_LIST)};
    SendMessageW(selection.list, CB_SETCURSEL, atoi(index), 0);
    HANDLE thread = CreateThread(nullptr, 0, notifySelection, &selection, 0, nullptr);
    if (!thread)
        return failWith("cannot start the notifying thread");
    for (;;) {
        if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0) {
            printOut("returned\n");
            return 0;
        }
        if (ownedDialog(dialog)) {
            printOut("box\n");
            return 0;
        }
        if (pastDeadline(deadline))
            return failWith("the dialog neither handled the choice nor showed a message box");
        WaitForSingleObject(thread, kPollMilliseconds);
    }
}

// Screen rectangle of a control, for real pointer clicks.
static int commandRect(HWND dialog, const char* id)
{
    RECT rect;
    HWND control = GetDlgItem(dialog, atoi(id));
    if (!control || !GetWindowRect(control, &rect))
        return failWith("no such control");
    printOut("%ld %ld %ld %ld\n", rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    return 0;
}

static BOOL CALLBACK printStatic(HWND child, LPARAM)
{
    char className[32];
    GetClassNameA(child, className, sizeof className);
    if (_stricmp(className, "Static") == 0 && GetWindowTextLengthW(child) > 0) {
        printOut("text ");
        printWindowText(child);
        printOut("\n");
    }
    return TRUE;
}

// Waits for a message box owned by the settings dialog and reports its caption, texts and buttons.
static int commandWaitBox(HWND dialog, ULONGLONG deadline)
{
    HWND box;
    while (!(box = ownedDialog(dialog))) {
        if (pastDeadline(deadline))
            return failWith("no message box");
        Sleep(kPollMilliseconds);
    }
    printOut("caption ");
    printWindowText(box);
    printOut("\n");
    EnumChildWindows(box, printStatic, 0);
    for (int id = IDOK; id <= IDHELP; ++id)
        if (GetDlgItem(box, id))
            printOut("button %d\n", id);
    return 0;
}

// Presses OK on the dialog's message box, waits until it is gone and until the dialog's thread is
// back in a message loop, then reports how many message boxes the dialog has open.
static int commandDismissBox(HWND dialog, ULONGLONG deadline)
{
    HWND box = ownedDialog(dialog);
    if (!box)
        return failWith("no message box");
    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    while (IsWindow(box)) {
        if (pastDeadline(deadline))
            return failWith("the message box stays open");
        Sleep(kPollMilliseconds);
    }
    SendMessageW(dialog, WM_NULL, 0, 0);
    printOut("boxes %d\n", ownedDialog(dialog) ? 1 : 0);
    return 0;
}

// The values under the saver's key: name, type, data length and text, in the registry's own order.
static int commandValues()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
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

static int usage()
{
    fprintf(stderr,
            "usage: taluvex-dialog-driver COMMAND\n"
            "  wait SECONDS               until the settings dialog is shown\n"
            "  state                      the dialog's title, controls, trackbar, list, checks, focus\n"
            "  scroll ID CODE...          WM_HSCROLL from control ID with each code; the values shown\n"
            "  key ID VK                  press and release virtual key VK on control ID\n"
            "  click ID                   press button ID\n"
            "  select INDEX SECONDS       pick entry INDEX of the list: \"returned\" or \"box\"\n"
            "  rect ID                    the control's screen rectangle: x y w h\n"
            "  wait-box SECONDS           until the dialog shows a message box; its texts\n"
            "  dismiss-box SECONDS        press OK on the message box, report the boxes left\n"
            "  values                     the values stored under the saver's key\n"
            "  template MODULE            dialog template 112 of MODULE\n"
            "  record FILE ARGS...        write the command line and show command to FILE\n");
    return 2;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const char* command = argv[1];
    if (strcmp(command, "values") == 0)
        return commandValues();
    if (strcmp(command, "template") == 0 && argc == 3)
        return commandTemplate(argv[2]);
    if (strcmp(command, "record") == 0 && argc >= 3)
        return commandRecord(argv[2]);
    if (strcmp(command, "wait") == 0 && argc == 3)
        return waitSettingsDialog(deadlineAfter(argv[2])) ? 0 : failWith("no settings dialog");

    HWND dialog = settingsDialog();
    if (!dialog)
        return failWith("no settings dialog");
    if (strcmp(command, "state") == 0)
        return commandState(dialog);
    if (strcmp(command, "scroll") == 0 && argc >= 4)
        return commandScroll(dialog, argc - 2, argv + 2);
    if (strcmp(command, "click") == 0 && argc == 3)
        return commandClick(dialog, argv[2]);
    if (strcmp(command, "select") == 0 && argc == 4)
        return commandSelect(dialog, argv[2], deadlineAfter(argv[3]));
    if (strcmp(command, "key") == 0 && argc == 4)
        return commandKey(dialog, argv[2], argv[3]);
    if (strcmp(command, "rect") == 0 && argc == 3)
        return commandRect(dialog, argv[2]);
    if (strcmp(command, "wait-box") == 0 && argc == 3)
        return commandWaitBox(dialog, deadlineAfter(argv[2]));
    if (strcmp(command, "dismiss-box") == 0 && argc == 3)
        return commandDismissBox(dialog, deadlineAfter(argv[2]));
    return usage();
}
