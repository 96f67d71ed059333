// The store seam held in memory, the headless platform's registry: keys and values in fixed arrays,
// every write logged.
// Paths and names match without regard to ASCII case, as the registry's do.
#include "tests/fakes/store_null.h"

#include <cstring>

#include "settings/store.h"

// One key and its values; a denied key exists but cannot be opened or created.
struct NullStoreKey {
    char path[kNullStorePathLimit];
    bool denied;
    int valueCount;
    NullStoreValue values[kNullStoreValueLimit];
};

// The store.
static NullStoreKey storedKeys[kNullStoreKeyLimit]; // first storedKeyCount in use
static int storedKeyCount = 0;                      // keys in use

// What tests inspect.
NullStoreWrite nullStoreWrites[kNullStoreLogLimit]; // writes in order
int nullStoreWriteCount = 0;                        // writes since the reset
int nullStoreOpenHandles = 0;                       // handles not closed yet

// Equal ignoring ASCII case.
static bool sameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
        if (x == '\0')
            return true;
    }
}

// Copies text into a fixed field, cut to fit and always zero-terminated.
static void copyText(char* field, int capacity, const char* text)
{
    int i = 0;
    for (; i < capacity - 1 && text[i] != '\0'; ++i)
        field[i] = text[i];
    field[i] = '\0';
}

static NullStoreKey* findKey(const char* path)
{
    for (int i = 0; i < storedKeyCount; ++i)
        if (sameName(storedKeys[i].path, path))
            return &storedKeys[i];
    return nullptr;
}

// The key at path, made if missing; null when the store is full.
static NullStoreKey* makeKey(const char* path)
{
    NullStoreKey* key = findKey(path);
    if (key || storedKeyCount == kNullStoreKeyLimit)
        return key;
    key = &storedKeys[storedKeyCount++];
    memset(key, 0, sizeof *key);
    copyText(key->path, kNullStorePathLimit, path);
    return key;
}

static NullStoreValue* findValue(NullStoreKey* key, const char* name)
{
    for (int i = 0; i < key->valueCount; ++i)
        if (sameName(key->values[i].name, name))
            return &key->values[i];
    return nullptr;
}

// Sets a value, replacing one of the same name; a full key takes no new names.
static void putValue(NullStoreKey* key, const char* name, const void* bytes, uint32_t length, uint32_t type)
{
    NullStoreValue* value = findValue(key, name);
    if (!value) {
        if (key->valueCount == kNullStoreValueLimit)
            return;
        value = &key->values[key->valueCount++];
        copyText(value->name, kNullStoreNameLimit, name);
    }
    value->type = type;
    value->length = length < kNullStoreDataLimit ? length : kNullStoreDataLimit;
    memset(value->data, 0, sizeof value->data);
    if (value->length > 0)
        memcpy(value->data, bytes, value->length);
}

void nullStoreReset()
{
    memset(storedKeys, 0, sizeof storedKeys);
    storedKeyCount = 0;
    memset(nullStoreWrites, 0, sizeof nullStoreWrites);
    nullStoreWriteCount = 0;
    nullStoreOpenHandles = 0;
}

void nullStorePut(const char* path, const char* name, const void* bytes, uint32_t length, uint32_t type)
{
    NullStoreKey* key = makeKey(path);
    if (key)
        putValue(key, name, bytes, length, type);
}

void nullStoreDeny(const char* path)
{
    NullStoreKey* key = makeKey(path);
    if (key)
        key->denied = true;
}

const NullStoreValue* nullStoreFind(const char* path, const char* name)
{
    NullStoreKey* key = findKey(path);
    return key ? findValue(key, name) : nullptr;
}

bool nullStoreHasKey(const char* path)
{
    return findKey(path) != nullptr;
}

void* storeOpenKey(const char* path)
{
    NullStoreKey* key = findKey(path);
    if (!key || key->denied)
        return nullptr;
    ++nullStoreOpenHandles;
    return key;
}

void* storeCreateKey(const char* path)
{
    NullStoreKey* key = makeKey(path);
    if (!key || key->denied)
        return nullptr;
    ++nullStoreOpenHandles;
    return key;
}

// Fails on a missing value and, like ERROR_MORE_DATA, on data longer than the capacity, giving the
// length needed; the type is not reported, since nothing reads it.
bool storeQueryValue(void* key, const char* name, uint8_t* data, uint32_t* size)
{
    NullStoreValue* value = findValue(static_cast<NullStoreKey*>(key), name);
    if (!value)
        return false;
    if (value->length > *size) {
        *size = value->length;
        return false;
    }
    if (value->length > 0)
        memcpy(data, value->data, value->length);
    *size = value->length;
    return true;
}

void storeSetValue(void* key, const char* name, const char* text, uint32_t length)
{
    NullStoreKey* target = static_cast<NullStoreKey*>(key);
    if (nullStoreWriteCount < kNullStoreLogLimit) {
        NullStoreWrite& write = nullStoreWrites[nullStoreWriteCount];
        copyText(write.path, kNullStorePathLimit, target->path);
        copyText(write.name, kNullStoreNameLimit, name);
        memcpy(write.data, text, length < kNullStoreDataLimit ? length : kNullStoreDataLimit);
        write.length = length;
    }
    ++nullStoreWriteCount;
    putValue(target, name, text, length, kNullStoreTypeString);
}

void storeCloseKey(void*)
{
    --nullStoreOpenHandles;
}
