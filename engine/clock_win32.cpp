// The calendar clock on Windows: the system time, counted in 100 ns steps from 1601.
#include "engine/clock.h"

#include <windows.h>

constexpr int64_t kTicksPerSecond = 10000000;           // 100 ns steps in a second
constexpr int64_t kSecondsFrom1601To1970 = 11644473600; // the system time's epoch before the calendar's

int64_t calendarSeconds()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const int64_t ticks = (static_cast<int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return ticks / kTicksPerSecond - kSecondsFrom1601To1970;
}
