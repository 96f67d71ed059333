// Terminal queries and standard streams on POSIX systems.
#include "tools/terminal.h"

#include <signal.h>
#include <unistd.h>

bool errorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

bool outputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

// POSIX streams never translate line ends; a write into a pipe whose reader has gone raises SIGPIPE,
// which would end the process without a word or one of its exit statuses.
void prepareStreamOutput()
{
    signal(SIGPIPE, SIG_IGN);
}
