// The saver on a Wayland compositor: its connection, its surfaces and the event pump that reads them.
#pragma once

#include <cstdint>

#include "host/options.h"

int runSaverWayland(
    const SaverOptions& options, uint32_t daemonWindow,
    int32_t pixelSize); // connects, makes the surfaces, runs the saver there until it ends; the exit status
