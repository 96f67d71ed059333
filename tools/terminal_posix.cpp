// Terminal queries and standard streams on POSIX systems.
#include "tools/terminal.h"

#include <unistd.h>

bool errorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

bool outputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

// POSIX streams never translate line ends.
void setOutputBinary()
{
}
