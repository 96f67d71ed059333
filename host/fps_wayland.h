// The frame-rate overlay on Wayland: the readings drawn into the bottom-left corner of each commit.
#pragma once

#include <cstdint>

#include "settings/pixelsize.h"

// The display's hook at every flip: the box the next commits draw.
void fpsDrawOnSurface(const ShownScreen& shown, int64_t now, int64_t waited);
