// Owns the spin rules of the settings dialogs, the part that needs no window.
#include "settings/dialog.h"

// The bounds are compared in 32 bits so that maximum - step and minimum + step cannot wrap. A step
// that would cross a bound is refused, nothing is clamped: a value off the step grid stays off it.
void stepSetting(SettingRange& setting, StepDirection direction)
{
    int32_t value = setting.value;
    if (direction == StepUp) {
        if (value <= int32_t{setting.maximum} - setting.step)
            setting.value = static_cast<int16_t>(value + setting.step);
    } else {
        if (value >= int32_t{setting.minimum} + setting.step)
            setting.value = static_cast<int16_t>(value - setting.step);
    }
}

SpinBounds spinBounds(const SettingRange& setting)
{
    return {setting.value < setting.minimum ? setting.value : setting.minimum,
            setting.value > setting.maximum ? setting.value : setting.maximum};
}
