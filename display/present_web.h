// The browser's presentation: what the page's host hands over before a run.
#pragma once

#include "settings/pixelsize.h"

extern ShownScreen presentShown; // the canvas and its pixel size, as presentScale last set it; size 1 until then

void presentScale(const ShownScreen& shown); // the next run's frames are shown as shown says; call before each run
