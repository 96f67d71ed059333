// The headless display: reports nullDesktopMode and offers the modes of nullModeList.
#include "display/video_null.h"

// The display: unless a tool or test sets its own, the fixed modes, the desktop's among them.
VideoMode nullDesktopMode = {1024, 768, 32};     // the desktop's mode
const VideoMode* nullModeList = kVideoModes + 1; // the modes offered
int nullModeCount = kVideoModeCount - 1;         // entries of nullModeList

static void desktopMode(void*, VideoMode& mode)
{
    mode = nullDesktopMode;
}

static bool modeAt(int index, VideoMode& mode)
{
    if (index < 0 || index >= nullModeCount)
        return false;
    mode = nullModeList[index];
    return true;
}

const VideoBackend nullVideo = {desktopMode, modeAt};
