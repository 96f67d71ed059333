// The platform-free part of the settings dialog: one spin step of a range setting.
#pragma once

#include "settings/settings.h"

// Which arrow of a spin was pressed.
enum StepDirection {
    StepDown,
    StepUp,
};

void stepSetting(SettingRange& setting, StepDirection direction); // one step unless it would cross a bound
