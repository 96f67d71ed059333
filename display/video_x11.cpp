// The display modes on X: the saver never changes the display's mode, so the one mode it knows is the
// default screen's own size and depth. The screen context is the Display.
#include "display/video.h"

#include <X11/Xlib.h>

void displayDesktopMode(void* screenContext, VideoMode& mode)
{
    Display* display = static_cast<Display*>(screenContext);
    const int screen = DefaultScreen(display);
    mode = {static_cast<int16_t>(DisplayWidth(display, screen)), static_cast<int16_t>(DisplayHeight(display, screen)),
            static_cast<int16_t>(DefaultDepth(display, screen))};
}

// Only the desktop's own mode is offered; modes are never switched here.
bool displayModeAt(int, VideoMode&)
{
    return false;
}
