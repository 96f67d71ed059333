// placeholder: the settings dialog lands here
#include "settings/dialog_win32.h"

void registerDialogClasses()
{
}

INT_PTR CALLBACK settingsDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}
