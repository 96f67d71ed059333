// The display modes on Windows: the desktop's from GDI, the mode list from the user services.
#pragma once

#include "display/video.h"

extern const VideoBackend win32Video; // the Windows display's mode table
