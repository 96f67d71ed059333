// The display modes on Wayland: the first output's own, never switched.
#pragma once

#include "display/video.h"

extern const VideoBackend waylandVideo; // the Wayland display's mode table
