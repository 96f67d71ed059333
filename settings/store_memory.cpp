// The store seam held in memory, for tests: keys and values in fixed arrays, every write logged.
// Paths and names match without regard to ASCII case, as the registry's do.
#include "settings/store_memory.h"

#include <cstring>

#include "settings/store.h"

// The store.
MemoryKey memoryKeys[kMemoryKeyLimit]; // first memoryKeyCount in use
int memoryKeyCount = 0;                // keys in use

// What tests inspect.
MemoryWrite memoryWriteLog[kMemoryLogLimit]; // writes in order
int memoryWriteCount = 0;                    // writes since the reset
int memoryOpenHandles = 0;                   // handles not closed yet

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

static MemoryKey* findKey(const char* path)
{
    for (int i = 0; i < memoryKeyCount; ++i)
        if (sameName(memoryKeys[i].path, path))
            return &memoryKeys[i];
    return nullptr;
}

// The key at path, made if missing; null when the store is full.
static MemoryKey* makeKey(const char* path)
{
    MemoryKey* key = findKey(path);
    if (key || memoryKeyCount == kMemoryKeyLimit)
        return key;
    key = &memoryKeys[memoryKeyCount++];
    memset(key, 0, sizeof *key);
    copyText(key->path, kMemoryPathLimit, path);
    return key;
}

static MemoryValue* findValue(MemoryKey* key, const char* name)
{
    for (int i = 0; i < key->valueCount; ++i)
        if (sameName(key->values[i].name, name))
            return &key->values[i];
    return nullptr;
}

// Sets a value, replacing one of the same name; a full key takes no new names.
static void putValue(MemoryKey* key, const char* name, const void* bytes, uint32_t length, uint32_t type)
{
    MemoryValue* value = findValue(key, name);
    if (!value) {
        if (key->valueCount == kMemoryValueLimit)
            return;
        value = &key->values[key->valueCount++];
        copyText(value->name, kMemoryNameLimit, name);
    }
    value->type = type;
    value->length = length < kMemoryDataLimit ? length : kMemoryDataLimit;
    memset(value->data, 0, sizeof value->data);
    if (value->length > 0)
        memcpy(value->data, bytes, value->length);
}

void memoryStoreReset()
{
    memset(memoryKeys, 0, sizeof memoryKeys);
    memoryKeyCount = 0;
    memset(memoryWriteLog, 0, sizeof memoryWriteLog);
    memoryWriteCount = 0;
    memoryOpenHandles = 0;
}

void memoryStorePut(const char* path, const char* name, const void* bytes, uint32_t length, uint32_t type)
{
    MemoryKey* key = makeKey(path);
    if (key)
        putValue(key, name, bytes, length, type);
}

void memoryStoreDeny(const char* path)
{
    MemoryKey* key = makeKey(path);
    if (key)
        key->denied = true;
}

const MemoryValue* memoryStoreFind(const char* path, const char* name)
{
    MemoryKey* key = findKey(path);
    return key ? findValue(key, name) : nullptr;
}

bool memoryStoreHasKey(const char* path)
{
    return findKey(path) != nullptr;
}

void* storeOpenKey(const char* path)
{
    MemoryKey* key = findKey(path);
    if (!key || key->denied)
        return nullptr;
    ++memoryOpenHandles;
    return key;
}

void* storeCreateKey(const char* path)
{
    MemoryKey* key = makeKey(path);
    if (!key || key->denied)
        return nullptr;
    ++memoryOpenHandles;
    return key;
}

// Fails on a missing value and, like ERROR_MORE_DATA, on data longer than the capacity, giving the
// length needed; the type is not reported, since nothing reads it.
bool storeQueryValue(void* key, const char* name, uint8_t* data, uint32_t* size)
{
    MemoryValue* value = findValue(static_cast<MemoryKey*>(key), name);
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
    MemoryKey* target = static_cast<MemoryKey*>(key);
    if (memoryWriteCount < kMemoryLogLimit) {
        MemoryWrite& write = memoryWriteLog[memoryWriteCount];
        copyText(write.path, kMemoryPathLimit, target->path);
        copyText(write.name, kMemoryNameLimit, name);
        memcpy(write.data, text, length < kMemoryDataLimit ? length : kMemoryDataLimit);
        write.length = length;
    }
    ++memoryWriteCount;
    putValue(target, name, text, length, kMemoryTypeString);
}

void storeCloseKey(void*)
{
    --memoryOpenHandles;
}
