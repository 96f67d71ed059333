// Owns the mode list, the mode in force and the display the mode calls go to: res turned into a
// width, height and depth, checked against the modes the display offers.
#include "display/video.h"

#include "display/video_null.h"

// Entry 0 stands for the desktop's own mode; choosing it reads the mode from the display instead.
const VideoMode kVideoModes[kVideoModeCount] = {{0, 0, 0}, TALUVEX_FIXED_VIDEO_MODES(TALUVEX_VIDEO_MODE_ENTRY)};

VideoMode videoMode = {0, 0,
                       0}; // written by selectVideoMode, or by setUpRun (engine/render.cpp) for a run on a given screen

static const VideoBackend* backend = &nullVideo; // where displayDesktopMode and displayModeAt go

void videoUse(const VideoBackend& chosen)
{
    backend = &chosen;
}

void displayDesktopMode(void* screenContext, VideoMode& mode)
{
    backend->desktopMode(screenContext, mode);
}

bool displayModeAt(int index, VideoMode& mode)
{
    return backend->modeAt(index, mode);
}

// An index outside the list leaves videoMode as it was and checks that. The mode is written before
// the check, so a failed check still leaves it in videoMode.
bool selectVideoMode(void* screenContext, int16_t res)
{
    const int16_t index = res;
    if (index == 0) {
        displayDesktopMode(screenContext, videoMode);
        if (videoMode.bitsPerPixel == 24)
            videoMode.bitsPerPixel = 32;
    } else if (index > 0 && index < kVideoModeCount) {
        videoMode = kVideoModes[index];
    }

    // The whole list is walked, a match does not stop it; the refresh rate is not compared.
    bool offered = false;
    VideoMode listed;
    for (int n = 0; displayModeAt(n, listed); ++n) {
        if (listed.bitsPerPixel == videoMode.bitsPerPixel && listed.width == videoMode.width
            && listed.height == videoMode.height)
            offered = true;
    }
    return offered;
}
