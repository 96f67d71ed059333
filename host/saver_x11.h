// The saver on an X display: its connections, its window and the event pump that reads them.
#pragma once

#include <cstdint>

#include "host/options.h"

// The saver on X; its status.
int runSaverX11(const SaverOptions& options, uint32_t daemonWindow, int32_t pixelSize);
// The Wayland compositor tried before X and not reached, which a failure to open X names too; null for none.
extern const char* x11InsteadOf;
