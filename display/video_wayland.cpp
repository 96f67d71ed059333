// The display modes on Wayland: a client never changes an output's mode, so the one mode it knows is
// the first output's own size at 32 bits. The screen context is unused.
#include "display/video_wayland.h"

#include "display/wlconn_wayland.h"

static void desktopMode(void*, VideoMode& mode)
{
    const int first = wlconnFirstOutput();
    mode = {0, 0, 32};
    if (first >= 0) {
        mode.width = static_cast<int16_t>(wlOutputs[first].width < INT16_MAX ? wlOutputs[first].width : INT16_MAX);
        mode.height = static_cast<int16_t>(wlOutputs[first].height < INT16_MAX ? wlOutputs[first].height : INT16_MAX);
    }
}

// Only the output's own mode is offered; modes are never switched here.
static bool modeAt(int, VideoMode&)
{
    return false;
}

const VideoBackend waylandVideo = {desktopMode, modeAt};
