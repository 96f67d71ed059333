// The Linux settings window, in GTK 4 on Wayland and X alike: the eleven settings with the Windows
// dialog's labels and the English beside them, the pixel size and the idle time, a live preview
// drawn by the render loop, OK that saves the key file as --save does, and Cancel, Escape or a close
// that leave it as it was.
#pragma once

#include <cstdint>

#include "host/options.h"
#include "settings/settings.h"

// Shows the window over settings and pixelSize (the key file's and the command line's) until it is
// closed or a stop signal comes; the preview is options' --geometry in size, drawn with its clock,
// pacing and frame budget. Needs the render pipes of saver_linux.h open. Returns the exit status.
int runSettingsGtk(const SaverOptions& options, const SaverSettings& settings, int32_t pixelSize);
