// Owns the simulated clock: a recording or a test reads the same seconds at the same frames on every
// platform, and the calendar is asked only when no simulation is set.
#include "engine/clock.h"

// The simulated clock; set by setUpRun (engine/render.cpp) before the render loop starts.
int64_t simulatedStart = 0;       // seconds at the first frame
int64_t simulatedRate = 0;        // frames per second; 0 for the calendar
static int64_t framesCounted = 0; // frames shown so far, as the render loop last told

void clockFramesShown(int64_t frames)
{
    framesCounted = frames;
}

int64_t clockSeconds()
{
    if (simulatedRate > 0)
        return simulatedStart + framesCounted / simulatedRate;
    return calendarSeconds();
}
