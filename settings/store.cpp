// Owns the text form of a stored setting and the load and save sequences over the store seam.
#include "settings/store.h"

#include <cstdio>

const char* const kSettingsKey = "Software\\Brisendo Software\\Taluvex"; // read first, the only key written
const char* const kFallbackKey = "Software\\Taluvex";                    // read when the main key won't open

// One stored value: its name and where it lives in the record.
struct StoredValue {
    const char* name;
    int16_t SaverSettings::*number;  // a plain 16-bit field, or null
    SettingRange SaverSettings::*range; // a spin setting whose value is stored, or null
    uint8_t SaverSettings::*flag;    // a switch, or null
};

// Read order.
static const StoredValue kReadOrder[] = {
    {"LifeTimeOneFig", nullptr, &SaverSettings::lifeTimeOneFig, nullptr},
    {"CountStepMorphing", nullptr, &SaverSettings::countStepMorphing, nullptr},
    {"Zoom", nullptr, &SaverSettings::zoom, nullptr},
    {"Quality", nullptr, &SaverSettings::quality, nullptr},
    {"Brightness", nullptr, &SaverSettings::brightness, nullptr},
    {"CountNotReplay", nullptr, &SaverSettings::countNotReplay, nullptr},
    {"IntensityDeformation", nullptr, &SaverSettings::intensityDeformation, nullptr},
    {"PriorityThread", &SaverSettings::priorityThread, nullptr, nullptr},
    {"Res", &SaverSettings::res, nullptr, nullptr},
    {"on3D", nullptr, nullptr, &SaverSettings::on3D},
    {"onColor", nullptr, nullptr, &SaverSettings::onColor},
};

// Write order.
static const StoredValue kWriteOrder[] = {
    {"Zoom", nullptr, &SaverSettings::zoom, nullptr},
    {"Quality", nullptr, &SaverSettings::quality, nullptr},
    {"LifeTimeOneFig", nullptr, &SaverSettings::lifeTimeOneFig, nullptr},
    {"Brightness", nullptr, &SaverSettings::brightness, nullptr},
    {"CountNotReplay", nullptr, &SaverSettings::countNotReplay, nullptr},
    {"IntensityDeformation", nullptr, &SaverSettings::intensityDeformation, nullptr},
    {"CountStepMorphing", nullptr, &SaverSettings::countStepMorphing, nullptr},
    {"PriorityThread", &SaverSettings::priorityThread, nullptr, nullptr},
    {"Res", &SaverSettings::res, nullptr, nullptr},
    {"on3D", nullptr, nullptr, &SaverSettings::on3D},
    {"onColor", nullptr, nullptr, &SaverSettings::onColor},
};

// The six white-space bytes of the C locale; nothing else counts, bytes above 127 included.
static bool isBlank(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text is the data up to its first zero byte. The number is built modulo 2^32, so it is exact for
// anything a five-byte value can hold and keeps the right low 16 bits for longer text.
int32_t parseSettingText(const uint8_t* data, uint32_t length)
{
    uint32_t i = 0;
    while (i < length && data[i] != 0 && isBlank(data[i]))
        ++i;
    bool negative = false;
    if (i < length && (data[i] == '+' || data[i] == '-')) {
        negative = data[i] == '-';
        ++i;
    }
    uint32_t number = 0;
    while (i < length && data[i] >= '0' && data[i] <= '9') {
        number = number * 10u + static_cast<uint32_t>(data[i] - '0');
        ++i;
    }
    if (negative)
        number = 0u - number;
    return static_cast<int32_t>(number);
}

int formatSettingText(int32_t number, char* text, int capacity)
{
    if (capacity <= 0)
        return 0;
    int length = snprintf(text, static_cast<size_t>(capacity), "%ld", static_cast<long>(number));
    return length < capacity ? length : capacity - 1;
}

// Puts one parsed number into its field: its low 16 bits, signed, or for a switch 1 when the whole
// number is nonzero.
static void storeField(SaverSettings& settings, const StoredValue& value, int32_t number)
{
    if (value.range)
        (settings.*value.range).value = static_cast<int16_t>(number);
    else if (value.number)
        settings.*value.number = static_cast<int16_t>(number);
    else
        settings.*value.flag = number != 0 ? 1 : 0;
}

// The number that a value is written from.
static int32_t fieldNumber(const SaverSettings& settings, const StoredValue& value)
{
    if (value.range)
        return (settings.*value.range).value;
    if (value.number)
        return settings.*value.number;
    return settings.*value.flag;
}

void loadSettings()
{
    void* key = storeOpenKey(kSettingsKey);
    if (!key)
        key = storeOpenKey(kFallbackKey);
    if (!key)
        return;
    for (const StoredValue& value : kReadOrder) {
        uint8_t data[kSettingReadCapacity];
        uint32_t size = kSettingReadCapacity;
        if (storeQueryValue(key, value.name, data, &size))
            storeField(saverSettings, value, parseSettingText(data, size));
    }
    storeCloseKey(key);
}

void saveSettings(const SaverSettings& settings)
{
    void* key = storeOpenKey(kSettingsKey);
    if (!key)
        key = storeCreateKey(kSettingsKey);
    if (!key)
        return;
    for (const StoredValue& value : kWriteOrder) {
        char text[16];
        int length = formatSettingText(fieldNumber(settings, value), text, sizeof text);
        storeSetValue(key, value.name, text, static_cast<uint32_t>(length) + 1);
    }
    storeCloseKey(key);
}
