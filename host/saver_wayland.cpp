// The saver on a Wayland compositor: the connection, the surfaces, and the event pump, as the hooks
// of the saver's one run. The render loop runs on a thread of its own and commits to the picture's
// surface, reading the connection as it paces; this thread dispatches every event of its own, which
// the run stops the loop on, and the run sets it up again whenever the picture's size or scale
// changes. A run whose frames are all shown leaves the last one on the screen until input or a
// signal ends the saver, since a surface lasts only as long as its program.
#include "host/saver_wayland.h"

#include <poll.h>

#include <cstdio>
#include <string>

#include "display/present_wayland.h"
#include "display/video_wayland.h"
#include "display/wlconn_wayland.h"
#include "host/fps.h"
#include "host/fps_wayland.h"
#include "host/input.h"
#include "host/window_wayland.h"
#include "resources/product.h"
#include "settings/pixelsize.h"

static bool connectionLost = false; // the compositor closed the connection or refused a request

// One wait for events or for doneFd, the window told of what came. While the render loop runs, its
// thread reads the connection and this one waits for what it reads for the host.
static void waylandPump(int doneFd, bool running)
{
    if (connectionLost && running) {
        pollfd done = {doneFd, POLLIN, 0};
        poll(&done, 1, -1);
    } else if (!connectionLost) {
        const bool read =
            running ? wlconnWaitForHost(doneFd, surfacesWaitLimit()) : wlconnPump(doneFd, -1, surfacesWaitLimit());
        connectionLost = !read;
    }
    surfacesUpdate(running);
}

// Surfaces for the outputs that came, none for those gone, then the picture's size once it is
// configured.
static WindowKnown waylandSize(int& width, int& height, int& scalePixelSize)
{
    surfacesUpdate(false);
    int scale = 1;
    if (!surfacePictureSize(width, height, scale))
        return WindowWaiting;
    surfaceSizeChanged = false;
    scalePixelSize = pixelSizeOfScale(scale);
    return WindowKnownSize;
}

// The frames go to the picture's surface, which shows black where the run has no buffers for them.
static int waylandAttach(const ShownScreen&)
{
    presentSurfaceAttach(surfacePicture());
    if (!presentSurfaceShows())
        surfacePictureBlack();
    return 32;
}

// The last frame kept: it is committed if it still waits for the compositor.
static void waylandHold()
{
    presentSurfaceCommitWaiting();
    waylandPump(saverWakeFd(), false);
}

static bool waylandResized()
{
    return surfaceSizeChanged;
}

static bool waylandEnded()
{
    return inputEnded || connectionLost;
}

// A compositor that is not there is absent, so that the saver may go to X; one that does not answer
// is named; a signal while waiting for it ends the saver as it would a run.
static DisplayConnected waylandConnect(const SaverOptions& options, uint32_t, std::string& absent)
{
    const WaylandOpened opened = wlconnOpen(nullptr, saverWakeFd());
    const bool reached = wlDisplay != nullptr;
    if (opened != WaylandOpenedOk)
        wlconnClose();
    if (opened == WaylandOpenedStopped)
        return DisplayStopped;
    if (opened == WaylandOpenedRefused && !reached) {
        absent = std::string("connect to the Wayland compositor ") + wlconnName(nullptr);
        return DisplayAbsent;
    }
    if (opened != WaylandOpenedOk)
        return saverRefused(std::string(opened == WaylandOpenedSilent ? "no answer from the Wayland compositor "
                                                                      : "cannot connect to the Wayland compositor ")
                            + wlconnName(nullptr));
    presentUse(waylandPresent);
    videoUse(waylandVideo);
    connectionLost = false;
    std::string error;
    const bool made = surfacesOpen(options, error);
    if (!made || !presentSurfaceAttach(surfacePicture())) {
        presentSurfaceDetach();
        surfacesClose();
        wlconnClose();
        return saverRefused(made ? "cannot make an event queue" : error);
    }
    fpsStart();
    return DisplayConnectedOk;
}

static int waylandClose()
{
    presentSurfaceDetach();
    surfacesClose();
    wlconnClose();
    if (!connectionLost)
        return 0;
    std::fprintf(stderr, TALUVEX_PROGRAM ": lost the connection to the Wayland compositor\n");
    return 1;
}

// A surface lasts only as long as its program: the last frame is held until the saver ends.
const SaverDisplay waylandDisplay = {PlatformWayland, "wayland",        waylandConnect, waylandSize,
                                     waylandAttach,   waylandPump,      waylandHold,    waylandResized,
                                     waylandEnded,    fpsDrawOnSurface, waylandClose};
