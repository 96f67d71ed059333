// The browser's presentation: the page's display table.
#pragma once

#include "display/present.h"

extern const PresentBackend webPresent; // the page's display table
