// The clock the engine reseeds its generator from: the calendar, or for recordings and tests a
// simulated clock that advances with the frames shown.
#pragma once

#include <cstdint>

extern int64_t simulatedStart; // what the simulated clock reads before the first frame is shown
extern int64_t simulatedRate;  // frames per simulated second; 0 reads the calendar instead

// The frames shown so far, which the simulated clock counts in; the render loop tells it.
void clockFramesShown(int64_t frames);
int64_t clockSeconds();    // simulatedStart + floor(frames shown / simulatedRate), or the calendar time
int64_t calendarSeconds(); // the platform's calendar time in whole seconds since 1 January 1970, UTC
