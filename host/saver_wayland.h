// The saver on a Wayland compositor: its connection, its surfaces and the event pump that reads
// them, as the hooks of the saver's one run.
#pragma once

#include "host/saver_linux.h"

// The Wayland display's hooks.
extern const SaverDisplay waylandDisplay;
