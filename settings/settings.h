// The eleven user settings: their record, defaults, ranges, the one process-wide instance, and the
// table that names each one for every store and command line.
#pragma once

#include <cstdint>

// One spin-tuned setting: only value changes; the bounds and step keep their defaults.
struct SettingRange {
    int16_t value;
    int16_t minimum;
    int16_t maximum;
    int16_t step;
};

// The saver's settings, in registry order; a default-made record holds the built-in defaults.
struct SaverSettings {
    SettingRange lifeTimeOneFig = {200, 0, 800, 20};
    SettingRange countStepMorphing = {200, 0, 800, 20};
    SettingRange zoom = {80, 10, 100, 10};
    SettingRange quality = {40, 10, 300, 5};
    SettingRange brightness = {250, 10, 250, 10};
    SettingRange countNotReplay = {5, 0, 25, 1};
    SettingRange intensityDeformation = {5, 1, 10, 1};
    int16_t priorityThread = 2;
    int16_t res = 0;
    uint8_t on3D = 1;
    uint8_t onColor = 0;
};

// How a stored setting lives in the record.
enum SettingKind {
    SettingKindSpin,   // the value of a SettingRange
    SettingKindNumber, // a plain signed 16-bit field
    SettingKindSwitch, // a byte that is 0 or 1
};

// One stored setting: the name it is stored under, its long option, and its field in the record.
struct SettingField {
    const char* name;   // the stored value's name, as the registry and the key file spell it
    const char* option; // the command-line option without its dashes
    SettingKind kind;
    SettingRange SaverSettings::*spin; // the field of a SettingKindSpin, else null
    int16_t SaverSettings::*number;    // the field of a SettingKindNumber, else null
    uint8_t SaverSettings::*flag;      // the field of a SettingKindSwitch, else null
    int writePosition;                 // place among the writes of a save, 0 first
};

constexpr int kSettingCount = 11;
extern const SettingField kSettingFields[kSettingCount]; // every stored setting, in the order they are read
extern SaverSettings saverSettings;                      // the process-wide settings; defaults until loadSettings runs

const SettingField& settingWrittenAt(int position);        // the setting written at that place of a save
const SettingField* findSetting(const char* name);         // the setting stored under name (exact case), or null
const SettingField* findSettingOption(const char* option); // the setting of a long option (no dashes), or null
int32_t settingNumber(const SaverSettings& settings, const SettingField& field); // the number a setting is stored as
// Low 16 bits signed; a switch is 1 for nonzero.
void setSettingNumber(SaverSettings& settings, const SettingField& field, int32_t number);
