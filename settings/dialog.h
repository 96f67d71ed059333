// The platform-free part of the settings dialogs: one spin step of a range setting, and the bounds a
// spin offers for it.
#pragma once

#include "settings/settings.h"

// Which arrow of a spin was pressed.
enum StepDirection {
    StepDown,
    StepUp,
};

void stepSetting(SettingRange& setting, StepDirection direction); // one step unless it would cross a bound

// The least and the greatest value a spin of a setting offers.
struct SpinBounds {
    int32_t lower;
    int32_t upper;
};

// The setting's range, widened to take in a stored value outside it, so that such a value is shown as
// it is and kept until it is changed, as the Windows dialog keeps it.
SpinBounds spinBounds(const SettingRange& setting);
