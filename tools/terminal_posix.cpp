// Terminal queries on POSIX systems.
#include "tools/terminal.h"

#include <unistd.h>

bool errorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}
