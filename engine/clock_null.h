// The simulated clock of the headless backend: tools and tests say what it reads.
#pragma once

#include <cstdint>

extern int64_t (*nullClockSource)(); // what clockSeconds returns; null reads 0
