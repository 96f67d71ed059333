// Video modes: the res setting turned into a width, height and depth, checked against the display.
#pragma once

#include <cstdint>
#include <initializer_list>

// One full-screen mode.
struct VideoMode {
    int16_t width;
    int16_t height;
    int16_t bitsPerPixel;
};

// The fixed modes, res 1 to 8, written once: MODE(width, height, bits) for each, in order, one a line
// (which the formatter would run together). The mode list and the names the settings dialog shows
// are both made from it.
// clang-format off
#define TALUVEX_FIXED_VIDEO_MODES(MODE) \
    MODE(320, 240, 32)                  \
    MODE(640, 480, 32)                  \
    MODE(800, 600, 32)                  \
    MODE(1024, 768, 32)                 \
    MODE(320, 240, 16)                  \
    MODE(640, 480, 16)                  \
    MODE(800, 600, 16)                  \
    MODE(1024, 768, 16)
// clang-format on
#define TALUVEX_VIDEO_MODE_ENTRY(width, height, bits) {width, height, bits},
#define TALUVEX_VIDEO_MODE_NAME(width, height, bits) #width " x " #height " x " #bits,

// Entries of the mode list; 0 is the desktop's own.
constexpr int kVideoModeCount =
    1 + static_cast<int>(std::initializer_list<VideoMode>{TALUVEX_FIXED_VIDEO_MODES(TALUVEX_VIDEO_MODE_ENTRY)}.size());
// The fixed modes; entry 0 stays zero, the desktop is asked instead.
extern const VideoMode kVideoModes[kVideoModeCount];
extern VideoMode videoMode; // the mode in force; all zero until selectVideoMode or setUpRun

// Sets videoMode from the res setting's value; true when the display lists it.
bool selectVideoMode(void* screenContext, int16_t res);

// One display's side of the mode seam, a table in its video_<platform>.cpp; the headless one
// (video_null.cpp) is in force until a program picks another.
struct VideoBackend {
    void (*desktopMode)(void* screenContext, VideoMode& mode); // the desktop's width, height and depth as reported
    bool (*modeAt)(int index, VideoMode& mode);                // the display's mode number index; false past the end
};

void videoUse(const VideoBackend& backend);                    // the display the mode calls go to from here on
void displayDesktopMode(void* screenContext, VideoMode& mode); // the desktop's width, height and depth as reported
bool displayModeAt(int index, VideoMode& mode);                // the display's mode number index; false past the end
