// The headless presentation backend: no screen, only what tools and tests look at.
#pragma once

#include <cstdint>

#include "display/present.h"

extern const PresentBackend nullPresent; // the headless display's table, in force until a program picks another
extern int32_t nullPresentFlips;         // flips so far (the screen clear makes the first two)
extern int32_t nullPresentCloses;        // close requests so far
extern void (*nullPresentOnUpload)(const PresentFrame& frame); // called on each upload, or null
extern int32_t nullPresentSleeps;                              // pacing sleeps so far
extern bool nullPresentPacedByClock; // presentSleep takes the quiet frames it is told of, as X does; else none
