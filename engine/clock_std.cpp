// The calendar clock of the real savers, from the standard library.
#include "engine/clock.h"

#include <ctime>

int64_t clockSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}
