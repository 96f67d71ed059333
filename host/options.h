// The saver's command line on systems that start it as a program: where it draws, its pacing and
// simulated clock, a value for every stored setting, and the save and help requests.
#pragma once

#include <cstdint>
#include <string>

#include "settings/settings.h"

// Where the saver draws.
enum Placement {
    PlacementFullScreen, // a window of its own over the whole monitor; input ends it
    PlacementWindow,     // an ordinary window of its own, for trying settings
    PlacementRoot,       // the window the screen-saver daemon names, else the root window
    PlacementWindowId,   // a window given by its id
};

// Everything the command line asked for; the setting values wait until the key file is read.
struct SaverOptions {
    Placement placement = PlacementFullScreen;
    uint32_t windowId = 0;      // the window of PlacementWindowId
    int windowWidth = 800;      // size of PlacementWindow's window
    int windowHeight = 600;
    int64_t delay = 16667;      // least time from one frame to the next, in microseconds
    int64_t startTime = -1;     // the simulated clock's first second; -1 when not given
    int64_t simulatedRate = 0;  // frames per simulated second; 0 keeps the calendar
    int64_t frames = 0;         // frames to show before ending; 0 for no limit
    bool save = false;          // write the effective settings to the key file and end
    bool help = false;          // print the usage and end
    bool settingGiven[kSettingCount] = {}; // which entries of kSettingFields the command line set
    int32_t settingValue[kSettingCount] = {}; // their values
};

bool parseSaverOptions(int argc, const char* const* argv, SaverOptions& options, std::string& error); // false with a one-line reason
bool parseWindowId(const char* text, uint32_t& id); // a decimal or 0x hexadecimal window id, not 0
void applySettingOptions(const SaverOptions& options, SaverSettings& settings); // the command line's values over settings
std::string saverUsage(); // the --help text, the settings' options from their table
