// Owns the process-wide settings record and the table of the eleven stored settings.
#include "settings/settings.h"

#include <cstring>

// Describes each stored setting by one table row, so loading, saving and lookup share the same
// names and fields. A row carries a pointer to a member of SaverSettings, and its kind tells which
// of the three pointers is set. The number functions apply that pointer to the record passed in,
// so one table serves any record. Loading walks the rows as they stand; saving asks for them by
// write position.
SaverSettings saverSettings; // built-in defaults at process start, then the stored values

// Read order; the last column is the order of a save.
const SettingField kSettingFields[kSettingCount] = {
    {"LifeTimeOneFig", "life-time-one-fig", SettingKindSpin, &SaverSettings::lifeTimeOneFig, nullptr, nullptr, 2},
    {"CountStepMorphing", "count-step-morphing", SettingKindSpin, &SaverSettings::countStepMorphing, nullptr, nullptr,
     6},
    {"Zoom", "zoom", SettingKindSpin, &SaverSettings::zoom, nullptr, nullptr, 0},
    {"Quality", "quality", SettingKindSpin, &SaverSettings::quality, nullptr, nullptr, 1},
    {"Brightness", "brightness", SettingKindSpin, &SaverSettings::brightness, nullptr, nullptr, 3},
    {"CountNotReplay", "count-not-replay", SettingKindSpin, &SaverSettings::countNotReplay, nullptr, nullptr, 4},
    {"IntensityDeformation", "intensity-deformation", SettingKindSpin, &SaverSettings::intensityDeformation, nullptr,
     nullptr, 5},
    {"PriorityThread", "priority-thread", SettingKindNumber, nullptr, &SaverSettings::priorityThread, nullptr, 7},
    {"Res", "res", SettingKindNumber, nullptr, &SaverSettings::res, nullptr, 8},
    {"on3D", "on-3d", SettingKindSwitch, nullptr, nullptr, &SaverSettings::on3D, 9},
    {"onColor", "on-color", SettingKindSwitch, nullptr, nullptr, &SaverSettings::onColor, 10},
};

// Searches by writePosition, not by row index: position 0 gives Zoom, the third row. The positions
// must stay unique and run from 0 to kSettingCount - 1, or a save would skip a setting.
const SettingField& settingWrittenAt(int position)
{
    for (const SettingField& field : kSettingFields) {
        if (field.writePosition == position)
            return field;
    }
    // A position no row has gets the first row, since a reference cannot be null.
    return kSettingFields[0];
}

const SettingField* findSetting(const char* name)
{
    for (const SettingField& field : kSettingFields) {
        if (std::strcmp(field.name, name) == 0)
            return &field;
    }
    return nullptr;
}

const SettingField* findSettingOption(const char* option)
{
    for (const SettingField& field : kSettingFields) {
        if (std::strcmp(field.option, option) == 0)
            return &field;
    }
    return nullptr;
}

int32_t settingNumber(const SaverSettings& settings, const SettingField& field)
{
    switch (field.kind) {
    case SettingKindSpin:
        // The kind must be checked first, as the other two member pointers are null.
        return (settings.*field.spin).value;
    case SettingKindNumber:
        return settings.*field.number;
    case SettingKindSwitch:
        break;
    }
    return settings.*field.flag;
}

void setSettingNumber(SaverSettings& settings, const SettingField& field, int32_t number)
{
    switch (field.kind) {
    case SettingKindSpin:
        (settings.*field.spin).value = static_cast<int16_t>(number);
        return;
    case SettingKindNumber:
        settings.*field.number = static_cast<int16_t>(number);
        return;
    case SettingKindSwitch:
        break;
    }
    // Tests all 32 bits, so 65536 gives 1 here, though the 16-bit fields would keep 0.
    settings.*field.flag = number != 0 ? 1 : 0;
}
