// The calendar clock seam: the engine reseeds its generator from it.
#pragma once

#include <cstdint>

int64_t clockSeconds(); // the calendar time in whole seconds since 1 January 1970, UTC
