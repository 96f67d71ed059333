// Test driver for the settings dialog under Wine: finds the running dialog and acts on it with the
// messages a user's clicks produce, reports its controls and message boxes.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/dialog_ids.h"
#include "resources/product.h"
#include "tests/wine/probe_output.h"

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

static const DWORD kPollMilliseconds = 20; // pause between two looks

// The seven value statics in the order the dialog fills them in.
static const int kValueStatics[] = {IDC_QUALITY_VALUE,    IDC_ZOOM_VALUE,        IDC_LIFETIME_VALUE,
                                    IDC_BRIGHTNESS_VALUE, IDC_DEFORMATION_VALUE, IDC_NOT_REPLAY_VALUE,
                                    IDC_MORPHING_VALUE};

static Selection pendingSelection; // read by the notifying thread, which may outlive its command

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
    return ownedDialog(FindWindowA(TALUVEX_WINDOW_CLASS, TALUVEX_WINDOW_TITLE));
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
    printOut("\nowner-is-saver %d\n",
             GetWindow(dialog, GW_OWNER) == FindWindowA(TALUVEX_WINDOW_CLASS, TALUVEX_WINDOW_TITLE));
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

static int usage()
{
    fprintf(stderr, "usage: taluvex-dialog-driver COMMAND\n"
                    "  wait SECONDS               until the settings dialog is shown\n"
                    "  state                      the dialog's title, controls, trackbar, list, checks, focus\n"
                    "  scroll ID CODE...          WM_HSCROLL from control ID with each code; the values shown\n"
                    "  key ID VK                  press and release virtual key VK on control ID\n"
                    "  click ID                   press button ID\n"
                    "  select INDEX SECONDS       pick entry INDEX of the list: \"returned\" or \"box\"\n"
                    "  rect ID                    the control's screen rectangle: x y w h\n"
                    "  wait-box SECONDS           until the dialog shows a message box; its texts\n"
                    "  dismiss-box SECONDS        press OK on the message box, report the boxes left\n");
    return 2;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const char* command = argv[1];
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
