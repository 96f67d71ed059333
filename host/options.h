// The saver's command line on systems that start it as a program: where it draws, the display, its
// pacing, simulated clock and frame-rate overlay, a value for every stored setting and the pixel
// size, the save, help and version requests, and whether the key file has a say.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "settings/settings.h"

constexpr const char* kIdleOption = "idle";  // the option of the idle watcher, without its dashes
constexpr const char* kIdleFitting = "auto"; // its value for the time stored, else the one that fits the desktop
constexpr int64_t kIdleFitsDesktop = -1;     // idleSeconds for that value
// The size of the settings window's preview without --geometry; macros, so that the usage can spell it out.
#define TALUVEX_PREVIEW_WIDTH 320
#define TALUVEX_PREVIEW_HEIGHT 240

// Where the saver draws.
enum Placement {
    PlacementFullScreen, // a window of its own over the whole monitor; input ends it
    PlacementWindow,     // an ordinary window of its own, for trying settings
    PlacementRoot,       // the window the screen-saver daemon names, else the root window
    PlacementWindowId,   // a window given by its id
};

// The display system the saver runs on: the one --platform names, else X11 on a window given
// (--root, --window-id, $XSCREENSAVER_WINDOW), else Wayland where $WAYLAND_DISPLAY names one, else X11.
enum SaverPlatform {
    PlatformAutomatic, // chosen by choosePlatform
    PlatformX11,
    PlatformWayland,
};

// A display the program is built with, as its entry's table of displays names it: what --platform
// takes for it, in the order of that table in its refusal and in the usage.
struct PlatformName {
    SaverPlatform platform;
    const char* name;
};

// Everything the command line asked for; the setting values wait until the key file is read.
struct SaverOptions {
    Placement placement = PlacementFullScreen;
    uint32_t windowId = 0; // the window of PlacementWindowId
    int windowWidth = 800; // size of PlacementWindow's window
    int windowHeight = 600;
    int64_t delay = 16667;     // least time from one frame to the next, in microseconds
    int64_t startTime = -1;    // the simulated clock's first second; -1 when not given
    int64_t simulatedRate = 0; // frames per simulated second (--clock-rate); 0 keeps the calendar
    int64_t frames = 0;        // frames to show before ending; 0 for no limit
    // --idle: watch for this much idle time and show the saver after it; kIdleFitsDesktop for --idle
    // auto; 0 for a saver shown at once.
    int64_t idleSeconds = 0;
    std::string display;                        // the X display to open; empty for $DISPLAY
    SaverPlatform platform = PlatformAutomatic; // --platform
    bool showFrameRate = false;                 // draw the frame rate and load over the picture (--fps)
    bool layer = false;     // on Wayland, an overlay layer surface instead of a full-screen toplevel (--layer)
    bool save = false;      // write the effective settings to the key file and end
    bool help = false;      // print the usage and end
    bool version = false;   // print the program's name and version and end
    bool install = false;   // add the saver to the user's xscreensaver programs and end
    bool uninstall = false; // take it out of them again and end
    bool settings = false;  // open the settings window (--settings); --geometry sizes its preview
    int32_t pixelSize = -1; // --pixel-size: 0 automatic, 1..8; -1 when not given
    bool settingGiven[kSettingCount] = {};    // which entries of kSettingFields the command line set
    int32_t settingValue[kSettingCount] = {}; // their values
};

// False with a one-line reason; --platform takes the names of platforms.
bool parseSaverOptions(int argc, const char* const* argv, std::span<const PlatformName> platforms,
                       SaverOptions& options, std::string& error);
// The arguments after the program's name, --idle and its value left out: the saver's command line
// under the watcher.
std::vector<std::string> argumentsWithoutIdle(int argc, const char* const* argv);
// A whole number in base within the range, no blank or plus sign.
bool parseOptionNumber(const char* text, int base, int64_t minimum, int64_t maximum, int64_t& value);
bool parseOptionSize(const char* text, int& width, int& height); // WxH with each side 2..TALUVEX_LARGEST_SIDE
bool parseWindowId(const char* text, uint32_t& id);              // a decimal or 0x hexadecimal window id, not 0
// The command line's values over settings.
void applySettingOptions(const SaverOptions& options, SaverSettings& settings);
// False on a window given to it (the daemon's, --window-id): options and defaults decide.
bool readsKeyFile(const SaverOptions& options, bool daemonNamesWindow);
// The display system: --platform's, else as the enum says.
SaverPlatform choosePlatform(const SaverOptions& options, bool daemonNamesWindow, const char* waylandDisplay);
// The --help text, --platform's names from platforms and the settings' options from their table.
std::string saverUsage(std::span<const PlatformName> platforms);
std::string saverVersion(); // the --version line: program name and version
