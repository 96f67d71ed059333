// The saver on an X display: its connections, its window and the event pump that reads them.
#pragma once

#include <cstdint>

#include "host/options.h"

int runSaverX11(const SaverOptions& options, uint32_t daemonWindow, int32_t pixelSize); // the saver on X; its status
