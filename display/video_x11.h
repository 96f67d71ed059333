// The display modes on X: the default screen's own, never switched.
#pragma once

#include "display/video.h"

extern const VideoBackend x11Video; // the X display's mode table
