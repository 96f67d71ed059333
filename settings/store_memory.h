// The in-memory settings store used by tests: keys by path holding raw typed values, and a log of writes.
#pragma once

#include <cstdint>

constexpr uint32_t kMemoryTypeString = 1; // a string value, like REG_SZ
constexpr uint32_t kMemoryTypeDword = 4;  // a 32-bit number, like REG_DWORD
constexpr int kMemoryKeyLimit = 4;        // keys the store can hold
constexpr int kMemoryValueLimit = 16;     // values per key
constexpr int kMemoryPathLimit = 64;      // bytes of a key path, zero included
constexpr int kMemoryNameLimit = 32;      // bytes of a value name, zero included
constexpr int kMemoryDataLimit = 16;      // bytes of data kept per value or write
constexpr int kMemoryLogLimit = 32;       // writes the log keeps

// One stored value: raw bytes with their type; the data need not hold a zero byte.
struct MemoryValue {
    char name[kMemoryNameLimit];
    uint32_t type;
    uint8_t data[kMemoryDataLimit];
    uint32_t length;
};

// One key and its values; a denied key exists but cannot be opened or created.
struct MemoryKey {
    char path[kMemoryPathLimit];
    bool denied;
    int valueCount;
    MemoryValue values[kMemoryValueLimit];
};

// One storeSetValue call as it came in.
struct MemoryWrite {
    char path[kMemoryPathLimit];
    char name[kMemoryNameLimit];
    uint8_t data[kMemoryDataLimit];
    uint32_t length; // the length passed, even when more than the data kept
};

extern MemoryKey memoryKeys[kMemoryKeyLimit];     // the keys, first memoryKeyCount in use
extern int memoryKeyCount;                        // keys in use
extern MemoryWrite memoryWriteLog[kMemoryLogLimit]; // every write in order, the first kMemoryLogLimit kept
extern int memoryWriteCount;                      // writes since the reset, kept or not
extern int memoryOpenHandles;                     // keys opened or created and not closed yet

void memoryStoreReset(); // empties the store, the log and the handle count
void memoryStorePut(const char* path, const char* name, const void* bytes, uint32_t length,
                    uint32_t type = kMemoryTypeString); // plants a value, making its key if needed
void memoryStoreDeny(const char* path); // makes the key exist but refuse opening and creation
const MemoryValue* memoryStoreFind(const char* path, const char* name); // the stored value, or null
bool memoryStoreHasKey(const char* path); // whether the key exists
