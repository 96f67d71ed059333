// Owns the process-wide settings record.
#include "settings/settings.h"

SaverSettings saverSettings; // built-in defaults at process start, then the stored values
