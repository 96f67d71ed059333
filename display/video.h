// Video modes: the res setting turned into a width, height and depth, checked against the display.
#pragma once

#include <cstdint>

// One full-screen mode.
struct VideoMode {
    int16_t width;
    int16_t height;
    int16_t bitsPerPixel;
};

constexpr int kVideoModeCount = 9;                // entries of the mode list; 0 is the desktop's own
extern const VideoMode kVideoModes[kVideoModeCount]; // the fixed modes; entry 0 stays zero, the desktop is asked instead
extern VideoMode videoMode;                       // the mode in force; all zero until selectVideoMode or setUpRun

bool selectVideoMode(void* screenContext, int16_t res); // sets videoMode from the res setting's value; true when the display lists it

// The display seam, one backend per platform.
void displayDesktopMode(void* screenContext, VideoMode& mode); // the desktop's width, height and depth as reported
bool displayModeAt(int index, VideoMode& mode); // the display's mode number index; false past the end
