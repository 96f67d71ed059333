// The settings store: decimal text values under a per-user key, loaded once and saved from the dialog.
#pragma once

#include <cstdint>

#include "settings/settings.h"

constexpr int kSettingReadCapacity = 5; // bytes read per value; longer data is not read
extern const char* const kSettingsKey;  // the key read first and the only one written
extern const char* const kFallbackKey;  // read only when the main key cannot be opened

// Leading decimal number of the data; fields keep its low 16 bits.
int32_t parseSettingText(const uint8_t* data, uint32_t length);
int formatSettingText(int32_t number, char* text, int capacity); // decimal text; returns its length
void loadSettings();                                             // fills saverSettings from the store
void saveSettings(const SaverSettings& settings);                // writes all eleven values to the main key

// The store seam, one backend per platform.
void* storeOpenKey(const char* path);   // opens a key for reading and writing; null on failure
void* storeCreateKey(const char* path); // opens the key, creating it if missing; null on failure
bool storeQueryValue(void* key, const char* name, uint8_t* data, uint32_t* size);   // size: capacity in, length out
void storeSetValue(void* key, const char* name, const char* text, uint32_t length); // a string value of length bytes
void storeCloseKey(void* key); // closes a key from storeOpenKey or storeCreateKey
