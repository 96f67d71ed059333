// Terminal queries and standard streams on Windows.
#include "tools/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

// Only a console counts: the C library takes every character device for a terminal, the null device
// included, and a progress line written there is time spent for nobody.
static bool isConsole(DWORD stream)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

bool errorIsTerminal()
{
    return isConsole(STD_ERROR_HANDLE);
}

bool outputIsTerminal()
{
    return isConsole(STD_OUTPUT_HANDLE);
}

// Text mode would write every line feed of a frame as a carriage return and a line feed; a reader
// gone is a failed write already.
void prepareStreamOutput()
{
    _setmode(_fileno(stdout), _O_BINARY);
}
