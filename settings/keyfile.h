// The settings key file: the eleven stored values and the pixel size under one group of a text file
// in the user's configuration folder, read over the defaults and written back on request.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "resources/product.h"
#include "settings/settings.h"

constexpr const char* kKeyFileFolder = TALUVEX_PROGRAM;       // below the user's configuration folder
constexpr const char* kKeyFileName = TALUVEX_PROGRAM ".conf"; // inside kKeyFileFolder
constexpr int64_t kKeyFileMaxBytes = 1 << 20;                 // a larger file is not read
// The idle watcher's time, stored beside the settings by --idle N --save.
constexpr const char* kIdleSecondsName = "IdleSeconds";
constexpr int kEditTries = 5;                     // tries of an edit whose file another program writes meanwhile
constexpr int64_t kEditPauseMicroseconds = 50000; // before the next try, times the tries made
#define TALUVEX_MOST_IDLE_SECONDS 86400 // the longest idle time, a day; a macro, so that messages can spell it out

// What a read for an edit saw of a file, so that the edit replaces it only while it is still that file.
struct FileSeen {
    bool there = false; // a file was there
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified = 0; // modified: its time, in nanoseconds since the epoch
    std::string text;               // all it held
};

// What came of reading a file for an edit.
enum TextRead {
    TextMissing, // nothing at the path
    TextLoaded,  // a regular file within the bound, read whole
    TextRefused, // there, but not a regular file, larger than the bound or unreadable; why says which
};

std::string configFolder(); // $XDG_CONFIG_HOME when it is an absolute path (a relative one is ignored), else ~/.config
std::string keyFilePath();  // taluvex/taluvex.conf in configFolder()
// Reads the file at path for an edit: only a regular file of at most maxBytes, opened without waiting,
// so that a FIFO, a device or a huge file is refused at once.
TextRead readTextFile(const char* path, int64_t maxBytes, FileSeen& seen, std::string& why);
// Applies the file's values, the pixel size too when asked; returns the warnings written.
int loadKeyFile(const char* path, SaverSettings& settings, FILE* warnings, int32_t* pixelSize = nullptr);
// False, with the file and why, when it is there but cannot be loaded.
bool keyFileLoadable(const char* path, std::string& error);
// Takes the save lock of the file's folder (up to 10 s of waiting for another save) until
// saveKeyFile ends; call before the read a save builds on.
bool lockKeyFile(const char* path, std::string& error);
// Writes all eleven values (and the pixel size and idle time when given, an idle time of 0 taking
// the stored one out) atomically through any link, keeping the file's owner and mode; refuses a
// file it cannot load, a read-only one or a text it could not read back.
bool saveKeyFile(const char* path, const SaverSettings& settings, std::string& error,
                 const int32_t* pixelSize = nullptr, const int64_t* idleSeconds = nullptr);
// The idle time the file stores (blanks around it allowed), 0 where there is no file or it stores
// none; false, with why, when the file cannot be loaded or the time is not in
// 1..TALUVEX_MOST_IDLE_SECONDS.
bool keyFileIdleSeconds(const char* path, int64_t& seconds, std::string& why);
// Text over the file at path at once (a new file beside it, synced, put in its place) through any link,
// keeping its owner and mode, only while the file there is still the one seen: changed is set when it is
// not, and nothing is written. A read-only file is refused.
bool replaceTextFile(const char* path, const std::string& text, const FileSeen& seen, bool& changed,
                     std::string& error);
// Removes the file at path itself (never a link's target) while it is still the one seen; changed is set
// when it is not, and it stays. A read-only file is refused.
bool removeTextFile(const char* path, const FileSeen& seen, bool& changed, std::string& error);
