// The browser's display: its one mode is the page's canvas; the browser never changes the display mode.
#include "display/video_web.h"

VideoMode webCanvasMode = {0, 0, 32}; // the frames' screen, set by the page's host before each run

static void desktopMode(void*, VideoMode& mode)
{
    mode = webCanvasMode;
}

// The browser lists no modes of its own to switch to.
static bool modeAt(int, VideoMode&)
{
    return false;
}

const VideoBackend webVideo = {desktopMode, modeAt};
