// The saver on an X display: its connections, its window and the event pump that reads them, as
// the hooks of the saver's one run.
#pragma once

#include "host/saver_linux.h"

// The X display's hooks.
extern const SaverDisplay x11Display;
