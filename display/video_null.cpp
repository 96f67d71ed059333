// The headless display: reports nullDesktopMode and offers the modes of nullModeList.
#include "display/video_null.h"

// What a headless display offers unless a tool or test sets its own: the eight fixed modes, the
// desktop's among them.
static const VideoMode kNullDisplayModes[] = {
    {320, 240, 16},
    {320, 240, 32},
    {640, 480, 16},
    {640, 480, 32},
    {800, 600, 16},
    {800, 600, 32},
    {1024, 768, 16},
    {1024, 768, 32},
};

// The display.
VideoMode nullDesktopMode = {1024, 768, 32};                                // the desktop's mode
const VideoMode* nullModeList = kNullDisplayModes;                          // the modes offered
int nullModeCount = sizeof kNullDisplayModes / sizeof kNullDisplayModes[0]; // entries of nullModeList

void displayDesktopMode(void*, VideoMode& mode)
{
    mode = nullDesktopMode;
}

bool displayModeAt(int index, VideoMode& mode)
{
    if (index < 0 || index >= nullModeCount)
        return false;
    mode = nullModeList[index];
    return true;
}
