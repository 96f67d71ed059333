// The headless settings store: keys by path in memory holding raw typed values, and a log of writes
// that tests read. Empty at start, so a headless run loads the built-in defaults.
#pragma once

#include <cstdint>

constexpr uint32_t kNullStoreTypeString = 1; // a string value, like REG_SZ
constexpr uint32_t kNullStoreTypeDword = 4;  // a 32-bit number, like REG_DWORD
constexpr int kNullStoreKeyLimit = 4;        // keys the store can hold
constexpr int kNullStoreValueLimit = 16;     // values per key
constexpr int kNullStorePathLimit = 64;      // bytes of a key path, zero included
constexpr int kNullStoreNameLimit = 32;      // bytes of a value name, zero included
constexpr int kNullStoreDataLimit = 16;      // bytes of data kept per value or write
constexpr int kNullStoreLogLimit = 32;       // writes the log keeps

// One stored value: raw bytes with their type; the data need not hold a zero byte.
struct NullStoreValue {
    char name[kNullStoreNameLimit];
    uint32_t type;
    uint8_t data[kNullStoreDataLimit];
    uint32_t length;
};

// One storeSetValue call as it came in.
struct NullStoreWrite {
    char path[kNullStorePathLimit];
    char name[kNullStoreNameLimit];
    uint8_t data[kNullStoreDataLimit];
    uint32_t length; // the length passed, even when more than the data kept
};

extern NullStoreWrite nullStoreWrites[kNullStoreLogLimit]; // every write in order, the first kNullStoreLogLimit kept
extern int nullStoreWriteCount;                            // writes since the reset, kept or not
extern int nullStoreOpenHandles;                           // keys opened or created and not closed yet

void nullStoreReset(); // empties the store, the log and the handle count
// Plants a value, making its key if needed.
void nullStorePut(const char* path, const char* name, const void* bytes, uint32_t length,
                  uint32_t type = kNullStoreTypeString);
void nullStoreDeny(const char* path); // makes the key exist but refuse opening and creation
const NullStoreValue* nullStoreFind(const char* path, const char* name); // the stored value, or null
bool nullStoreHasKey(const char* path);                                  // whether the key exists
