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
#define TALUVEX_MOST_IDLE_SECONDS 86400      // the longest idle time, a day; a macro, so that messages can spell it out

std::string keyFilePath(); // $XDG_CONFIG_HOME/taluvex/taluvex.conf, else ~/.config/taluvex/taluvex.conf
int loadKeyFile(const char* path, SaverSettings& settings, FILE* warnings,
                int32_t* pixelSize =
                    nullptr); // applies the file's values, the pixel size too when asked; returns the warnings written
bool keyFileLoadable(const char* path,
                     std::string& error); // false, with the file and why, when it is there but cannot be loaded
bool lockKeyFile(
    const char* path,
    std::string&
        error); // takes the save lock of the file's folder (up to 10 s of waiting for another save) until saveKeyFile ends; call before the read a save builds on
// Writes all eleven values (and the pixel size and idle time when given, an idle time of 0 taking
// the stored one out) atomically through any link, keeping the file's owner and mode; refuses a
// file it cannot load or a text it could not read back.
bool saveKeyFile(const char* path, const SaverSettings& settings, std::string& error, const int32_t* pixelSize = nullptr,
                 const int64_t* idleSeconds = nullptr);
// The idle time the file stores; 0 where it stores none (or none in 1..TALUVEX_MOST_IDLE_SECONDS).
int64_t keyFileIdleSeconds(const char* path);
bool replaceTextFile(
    const char* path, const std::string& text,
    std::string&
        error); // text over the file at path at once (a new file beside it, synced, renamed over it) through any link, keeping its owner and mode
