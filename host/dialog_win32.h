// The Windows settings dialog on template 112.
#pragma once

#include <windows.h>

void registerDialogClasses(); // makes sure the common control classes of the dialog exist
INT_PTR CALLBACK
// The dialog's procedure; its init parameter is the saver window's HDC.
settingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
