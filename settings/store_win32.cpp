// The settings store on the Windows registry: keys below HKEY_CURRENT_USER, string values, ANSI calls.
// The names and the decimal texts are plain ASCII, alike in every ANSI code page, and the ANSI calls
// give a stored value's bytes as the loader counts them (five at most, whatever the value's type).
#include "settings/store.h"

#include <windows.h>

void* storeOpenKey(const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

void* storeCreateKey(const char* path)
{
    HKEY key = nullptr;
    if (RegCreateKeyA(HKEY_CURRENT_USER, path, &key) != ERROR_SUCCESS) {
        return nullptr;
    }
    return key;
}

bool storeQueryValue(void* key, const char* name, uint8_t* data, uint32_t* size)
{
    // The type the registry reports is not looked at: any data is read as text.
    DWORD type = 0;
    DWORD length = *size;
    if (RegQueryValueExA(static_cast<HKEY>(key), name, nullptr, &type, data, &length) != ERROR_SUCCESS) {
        return false;
    }
    *size = length;
    return true;
}

void storeSetValue(void* key, const char* name, const char* text, uint32_t length)
{
    RegSetValueExA(static_cast<HKEY>(key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), length);
}

void storeCloseKey(void* key)
{
    RegCloseKey(static_cast<HKEY>(key));
}
