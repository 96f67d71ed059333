// The headless calendar: tests say what it reads.
#pragma once

#include <cstdint>

extern int64_t (*nullClockSource)(); // what calendarSeconds returns; null reads 0
