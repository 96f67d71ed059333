// The headless display backend: a desktop mode and mode list that tools and tests set.
#pragma once

#include "display/video.h"

extern const VideoBackend nullVideo; // the headless display's table, in force until a program picks another

extern VideoMode nullDesktopMode;     // what displayDesktopMode reports
extern const VideoMode* nullModeList; // the modes the display offers
extern int nullModeCount;             // how many modes nullModeList holds
