// The ranges of what a run is given from outside: the sides of its screen or drawing area, its
// simulated clock and its frame budget. The Linux saver's options, the renderer, the page and the
// benchmark probe all read them here. They are macros so that messages can spell them out.
#pragma once

#include <cstdint>

#include "resources/spell.h"

#define TALUVEX_LARGEST_SIDE 8192    // pixels of the longest side of a screen or drawing area; the least is 2
#define TALUVEX_MOST_FRAMES 10000000 // frames of one run's budget; the least is 1
#define TALUVEX_MOST_RATE 1000000    // frames per simulated second; the least is 1
#define TALUVEX_LATEST_START (INT64_C(1) << 40) // seconds since 1970 a simulated clock may start at; the earliest is 0
