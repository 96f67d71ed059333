// The calendar clock on POSIX systems.
#include "engine/clock.h"

#include <time.h>

int64_t calendarSeconds()
{
    struct timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    return static_cast<int64_t>(now.tv_sec);
}
