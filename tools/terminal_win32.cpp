// Terminal queries on Windows.
#include "tools/terminal.h"

#include <io.h>

bool errorIsTerminal()
{
    return _isatty(2) != 0;
}
