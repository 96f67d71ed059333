// The eleven user settings: their record, defaults, ranges and the one process-wide instance.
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

extern SaverSettings saverSettings; // the process-wide settings; defaults until loadSettings runs
