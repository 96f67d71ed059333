// The settings store in the browser: the page's localStorage, one item per value under the value's
// own name. Every key path opens the same storage.
#include "settings/store.h"

#include <emscripten.h>

// The storage's side: -1 when the item is missing or the storage refuses, else the item's length in
// UTF-8 bytes, with as much of it as fits copied into text (zero-terminated when room is left).
// The JavaScript inside keeps its own form, which the formatter would break.
// clang-format off
EM_JS(int, pageReadItem, (const char* name, char* text, int capacity), {
    try {
        const value = localStorage.getItem(UTF8ToString(name));
        if (value === null)
            return -1;
        const bytes = new TextEncoder().encode(value);
        HEAPU8.set(bytes.subarray(0, capacity), text);
        if (bytes.length < capacity)
            HEAPU8[text + bytes.length] = 0;
        return bytes.length;
    } catch (e) {
        return -1;
    }
});
EM_JS(void, pageWriteItem, (const char* name, const char* text), {
    try {
        localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
    } catch (e) {
        // A full or refused storage keeps nothing, as a registry key that cannot be written.
    }
});
EM_JS(int, pageStorageOpens, (), {
    try {
        return typeof localStorage === "object" && localStorage !== null ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
// clang-format on

static char storageToken; // what every open key points at

// Blanks, an optional sign, at least one digit, and nothing after them: anything else is taken as
// a value that is not there, so the setting keeps its default.
static bool isNumberText(const char* text, int length)
{
    int i = 0;
    while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    if (i < length && (text[i] == '+' || text[i] == '-'))
        ++i;
    const int digits = i;
    while (i < length && text[i] >= '0' && text[i] <= '9')
        ++i;
    return i > digits && i == length;
}

void* storeOpenKey(const char*)
{
    return pageStorageOpens() ? &storageToken : nullptr;
}

void* storeCreateKey(const char* path)
{
    return storeOpenKey(path);
}

// The item is read as the registry reads a string value: the text with its zero byte, refused when
// that is longer than the capacity.
bool storeQueryValue(void*, const char* name, uint8_t* data, uint32_t* size)
{
    char text[kSettingReadCapacity + 1];
    const int length = pageReadItem(name, text, kSettingReadCapacity + 1);
    if (length < 0 || static_cast<uint32_t>(length) + 1 > *size || !isNumberText(text, length))
        return false;
    for (int i = 0; i <= length; i++)
        data[i] = static_cast<uint8_t>(text[i]);
    *size = static_cast<uint32_t>(length) + 1;
    return true;
}

// The text arrives with its zero byte; the storage keeps the characters before it.
void storeSetValue(void*, const char* name, const char* text, uint32_t)
{
    pageWriteItem(name, text);
}

void storeCloseKey(void*)
{
}
