// The Windows settings dialog on template 112: its procedure, which edits saverSettings and saves on OK,
// and the registration of the common control class its trackbar needs. A Unicode dialog throughout,
// so its Russian reads right whatever the system's ANSI code page.
#include "host/dialog_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cwchar>

#include "display/video.h"
#include "resources/dialog_ids.h"
#include "resources/labels.h"
#include "settings/dialog.h"
#include "settings/settings.h"
#include "settings/store.h"

static HDC screenContext = nullptr; // the saver window's device context, handed over when the dialog opens

// One spin of a range setting: the scroll bar whose arrows step it and the static that shows it.
struct SettingSpin {
    int spinId;
    int valueId;
    SettingRange SaverSettings::*setting;
};

// The seven spins, in the order the dialog fills them in.
static const SettingSpin kSettingSpins[] = {
    {IDC_QUALITY_SPIN, IDC_QUALITY_VALUE, &SaverSettings::quality},
    {IDC_ZOOM_SPIN, IDC_ZOOM_VALUE, &SaverSettings::zoom},
    {IDC_LIFETIME_SPIN, IDC_LIFETIME_VALUE, &SaverSettings::lifeTimeOneFig},
    {IDC_BRIGHTNESS_SPIN, IDC_BRIGHTNESS_VALUE, &SaverSettings::brightness},
    {IDC_DEFORMATION_SPIN, IDC_DEFORMATION_VALUE, &SaverSettings::intensityDeformation},
    {IDC_NOT_REPLAY_SPIN, IDC_NOT_REPLAY_VALUE, &SaverSettings::countNotReplay},
    {IDC_MORPHING_SPIN, IDC_MORPHING_VALUE, &SaverSettings::countStepMorphing},
};

// The video-mode list, one entry per res value: the desktop's own, then the fixed modes.
#define TALUVEX_VIDEO_MODE_WIDE_NAME(width, height, bits) L"" TALUVEX_VIDEO_MODE_NAME(width, height, bits)
static const wchar_t* const kVideoModeNames[kVideoModeCount] = {
    L"" TALUVEX_LABEL_DESKTOP_MODE, TALUVEX_FIXED_VIDEO_MODES(TALUVEX_VIDEO_MODE_WIDE_NAME)};

static const wchar_t kUnsupportedModeText[] = L"" TALUVEX_TEXT_MODE_REFUSED;
static const wchar_t kUnsupportedModeCaption[] = L"" TALUVEX_TEXT_MODE_REFUSED_CAPTION;

static const wchar_t kMailAddress[] = L"mailto:" TALUVEX_MAKER_MAIL; // opened by the e-mail link
static const wchar_t kWebAddress[] = L"" TALUVEX_MAKER_WEB;          // opened by the web link

static LRESULT sendToControl(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(GetDlgItem(dialog, id), message, wParam, lParam);
}

static void showSettingValue(HWND dialog, int valueId, int16_t value)
{
    wchar_t text[8];
    swprintf(text, sizeof text / sizeof text[0], L"%d", value);
    SetDlgItemTextW(dialog, valueId, text);
}

static void initDialog(HWND dialog)
{
    sendToControl(dialog, IDC_PRIORITY_TRACKBAR, TBM_SETRANGEMIN, FALSE, 1);
    sendToControl(dialog, IDC_PRIORITY_TRACKBAR, TBM_SETRANGEMAX, FALSE, 3);
    sendToControl(dialog, IDC_PRIORITY_TRACKBAR, TBM_SETPOS, TRUE, saverSettings.priorityThread);

    for (const wchar_t* name : kVideoModeNames)
        sendToControl(dialog, IDC_VIDEO_MODE_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // A res outside the list (negative included) leaves the list without a selection.
    sendToControl(dialog, IDC_VIDEO_MODE_LIST, CB_SETCURSEL, static_cast<WPARAM>(saverSettings.res), 0);

    sendToControl(dialog, IDC_LIGHTING_CHECK, BM_SETCHECK, saverSettings.on3D, 0);
    sendToControl(dialog, IDC_COLOUR_CHECK, BM_SETCHECK, saverSettings.onColor, 0);

    for (const SettingSpin& spin : kSettingSpins) {
        const SettingRange& setting = saverSettings.*spin.setting;
        showSettingValue(dialog, spin.valueId, setting.value);
        SetScrollRange(GetDlgItem(dialog, spin.spinId), SB_CTL, setting.minimum, setting.maximum, FALSE);
    }
}

// Only the arrows of the seven spins act; the scroll position itself is never used.
static void stepSpin(HWND dialog, WPARAM wParam, LPARAM lParam)
{
    const int code = LOWORD(wParam);
    if (code != SB_LINELEFT && code != SB_LINERIGHT)
        return;
    for (const SettingSpin& spin : kSettingSpins) {
        if (GetDlgItem(dialog, spin.spinId) != reinterpret_cast<HWND>(lParam))
            continue;
        SettingRange& setting = saverSettings.*spin.setting;
        stepSetting(setting, code == SB_LINERIGHT ? StepUp : StepDown);
        showSettingValue(dialog, spin.valueId, setting.value);
        return;
    }
}

// OK: the record's spin values with the trackbar, the list and the two check boxes as they stand.
static void saveFromControls(HWND dialog)
{
    SaverSettings settings = saverSettings;
    settings.priorityThread = static_cast<int16_t>(sendToControl(dialog, IDC_PRIORITY_TRACKBAR, TBM_GETPOS, 0, 0));
    settings.res = static_cast<int16_t>(sendToControl(dialog, IDC_VIDEO_MODE_LIST, CB_GETCURSEL, 0, 0));
    settings.on3D = sendToControl(dialog, IDC_LIGHTING_CHECK, BM_GETCHECK, 0, 0) != 0;
    settings.onColor = sendToControl(dialog, IDC_COLOUR_CHECK, BM_GETCHECK, 0, 0) != 0;
    saveSettings(settings);
}

// A newly chosen mode is checked against the display; one it lacks is refused with a warning,
// and the list falls back to the desktop's own mode, which is not checked again.
static void chooseVideoMode(HWND dialog)
{
    saverSettings.res = static_cast<int16_t>(sendToControl(dialog, IDC_VIDEO_MODE_LIST, CB_GETCURSEL, 0, 0));
    if (selectVideoMode(screenContext, saverSettings.res))
        return;
    MessageBoxW(dialog, kUnsupportedModeText, kUnsupportedModeCaption, MB_OK);
    saverSettings.res = 0;
    sendToControl(dialog, IDC_VIDEO_MODE_LIST, CB_SETCURSEL, 0, 0);
}

static INT_PTR onCommand(HWND dialog, WPARAM wParam)
{
    switch (LOWORD(wParam)) {
    case IDOK:
        saveFromControls(dialog);
        EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_MAIL_LINK:
        ShellExecuteW(nullptr, nullptr, kMailAddress, nullptr, nullptr, SW_SHOWNORMAL);
        return FALSE;
    case IDC_WEB_LINK:
        ShellExecuteW(nullptr, nullptr, kWebAddress, nullptr, nullptr, SW_HIDE);
        return FALSE;
    case IDC_VIDEO_MODE_LIST:
        if (HIWORD(wParam) == CBN_SELCHANGE)
            chooseVideoMode(dialog);
        return FALSE;
    default:
        return FALSE;
    }
}

void registerDialogClasses()
{
    // Without this the trackbar's class may not exist and the dialog would not open at all.
    // A failure here leaves nothing else to try: the dialog then simply does not open.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
}

INT_PTR CALLBACK settingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        screenContext = reinterpret_cast<HDC>(lParam);
        initDialog(dialog);
        return TRUE;
    case WM_COMMAND:
        return onCommand(dialog, wParam);
    case WM_HSCROLL:
        stepSpin(dialog, wParam, lParam);
        return FALSE;
    default:
        return FALSE;
    }
}
