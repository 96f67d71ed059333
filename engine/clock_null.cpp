// The headless clock: reads whatever the tool or test behind it says, 0 by default.
#include "engine/clock.h"
#include "engine/clock_null.h"

int64_t (*nullClockSource)(); // the simulated calendar time, or null for 0

int64_t clockSeconds()
{
    return nullClockSource ? nullClockSource() : 0;
}
