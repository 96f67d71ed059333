// Owns the text form of a stored setting and the load and save sequences over the store seam.
#include "settings/store.h"

#include <cstdio>

#include "resources/product.h"

const char* const kSettingsKey = TALUVEX_SETTINGS_KEY; // read first, the only key written
const char* const kFallbackKey = TALUVEX_FALLBACK_KEY; // read when the main key won't open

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

void loadSettings()
{
    void* key = storeOpenKey(kSettingsKey);
    if (!key)
        key = storeOpenKey(kFallbackKey);
    if (!key)
        return;
    for (const SettingField& field : kSettingFields) {
        uint8_t data[kSettingReadCapacity];
        uint32_t size = kSettingReadCapacity;
        if (storeQueryValue(key, field.name, data, &size))
            setSettingNumber(saverSettings, field, parseSettingText(data, size));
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
    for (int position = 0; position < kSettingCount; position++) {
        const SettingField& field = settingWrittenAt(position);
        char text[16];
        int length = formatSettingText(settingNumber(settings, field), text, sizeof text);
        storeSetValue(key, field.name, text, static_cast<uint32_t>(length) + 1);
    }
    storeCloseKey(key);
}
