// The monotonic clock of the POSIX displays, in microseconds: what their pacing and overlays count.
#pragma once

#include <time.h>

#include <cstdint>

inline int64_t monotonicMicroseconds() // microseconds since an arbitrary start, never going back
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}
