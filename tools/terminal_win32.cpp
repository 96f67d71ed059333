// Terminal queries on Windows.
#include "tools/terminal.h"

#include <windows.h>

// Only a console counts: the C library takes every character device for a terminal, the null device
// included, and a progress line written there is time spent for nobody.
bool errorIsTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
