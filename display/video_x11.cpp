// The display modes on X: the saver never changes the display's mode, so the one mode it knows is the
// default screen's own size and depth. The screen context is the Display.
#include "display/video_x11.h"

#include <X11/Xlib.h>

static void desktopMode(void* screenContext, VideoMode& mode)
{
    Display* display = static_cast<Display*>(screenContext);
    const int screen = DefaultScreen(display);
    mode = {static_cast<int16_t>(DisplayWidth(display, screen)), static_cast<int16_t>(DisplayHeight(display, screen)),
            static_cast<int16_t>(DefaultDepth(display, screen))};
}

// Only the desktop's own mode is offered; modes are never switched here.
static bool modeAt(int, VideoMode&)
{
    return false;
}

const VideoBackend x11Video = {desktopMode, modeAt};
