// The headless calendar: reads whatever the tool or test behind it says, 0 by default.
#include "engine/clock.h"
#include "engine/clock_null.h"

int64_t (*nullClockSource)(); // the calendar time a test makes up, or null for 0

int64_t calendarSeconds()
{
    return nullClockSource ? nullClockSource() : 0;
}
