// The saver on a Wayland compositor: the connection, the surfaces, and the event pump. The render
// loop runs on a thread of its own and commits to the picture's surface, reading the connection as
// it paces; this thread dispatches every event of its own, stops the loop on those that end the run,
// and sets it up again whenever the picture's size or scale changes. A run whose frames are all
// shown leaves the last one on the screen until input or a signal ends the saver, since a surface
// lasts only as long as its program.
#include "host/saver_wayland.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/present_wayland.h"
#include "display/video_wayland.h"
#include "display/wlconn_wayland.h"
#include "engine/render.h"
#include "host/fps.h"
#include "host/fps_wayland.h"
#include "host/saver_linux.h"
#include "host/saver_x11.h"
#include "host/window_wayland.h"
#include "resources/product.h"
#include "settings/pixelsize.h"

static bool connectionLost = false; // the compositor closed the connection or refused a request

static bool readable(int fd)
{
    pollfd watched = {fd, POLLIN, 0};
    return poll(&watched, 1, 0) > 0;
}

// One wait for events or for fd, the window told of what came.
static void pump(int fd, bool running)
{
    if (!connectionLost && !wlconnPump(fd, -1, surfacesWaitLimit()))
        connectionLost = true;
    surfacesUpdate(running);
}

static bool ended()
{
    return surfaceInputEnded || stopSignalled || connectionLost;
}

// Runs the render loop once on its thread, dispatching the events it reads for this one until it
// returns; the events that end the run, and a new size, stop it. False when no thread could be
// started.
static bool renderUntilDone()
{
    if (!saverStartRender())
        return false;
    while (!readable(saverDoneFd())) {
        if (connectionLost) {
            pollfd done = {saverDoneFd(), POLLIN, 0};
            poll(&done, 1, -1);
        } else if (!wlconnWaitForHost(saverDoneFd(), surfacesWaitLimit())) {
            connectionLost = true;
        }
        surfacesUpdate(true);
        if ((ended() || surfaceSizeChanged) && keepRunning.load(std::memory_order_relaxed))
            saverStop();
    }
    saverJoinRender();
    return true;
}

// Runs the render loop on the picture's surface until input, a close, a signal or the loss of the
// connection ends it, setting it up again at each new size; once the frame budget is spent the last
// frame stays until the end, and a new size then draws one frame more. The budget counts the frames shown in all, and the simulated clock goes
// on from the whole second it had reached. False when the render thread could not be started.
static bool runOnSurface(int32_t pixelSize, const SaverOptions& options)
{
    int64_t shown = 0;
    while (!ended()) {
        int width = 0, height = 0, scale = 1;
        if (!surfacePictureSize(width, height, scale)) {
            pump(saverWakeFd(), false);
            continue;
        }
        surfaceSizeChanged = false;
        presentSurfaceAttach(surfacePicture());
        const ShownScreen blocks = shownScreen(width, height, pixelSizeInEffect(pixelSize, pixelSizeOfScale(scale)));
        presentSetUp({blocks, options.delay, saverWakeFd(), options.showFrameRate ? fpsDrawOnSurface : nullptr});
        if (!presentSurfaceShows())
            surfacePictureBlack();
        const VideoMode screen = {static_cast<int16_t>(blocks.frameWidth < INT16_MAX ? blocks.frameWidth : INT16_MAX),
                                  static_cast<int16_t>(blocks.frameHeight < INT16_MAX ? blocks.frameHeight : INT16_MAX),
                                  32};
        const int64_t start = options.simulatedRate > 0 ? options.startTime + shown / options.simulatedRate : 0;
        // Once the budget is spent, a new size gets one frame more, shown whole at that size.
        const int64_t budget = options.frames > 0 ? std::max<int64_t>(options.frames - shown, 1) : 0;
        setUpRun({screen, start, options.simulatedRate, budget});
        saverClearWake();
        if (ended())
            saverStop();
        if (!renderUntilDone())
            return false;
        shown += framesShown;
        if (options.frames > 0 && shown >= options.frames) {
            while (!ended() && !surfaceSizeChanged) {
                presentSurfaceSettle();
                pump(saverWakeFd(), false);
            }
        }
        surfacesUpdate(false);
    }
    return true;
}

static int fail(int status, const char* what, const std::string& detail)
{
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s%s\n", what, detail.c_str());
    return status;
}

// A compositor the session names but that is not there leaves the saver to X, unless Wayland was
// asked for by name; one that does not answer is named, and a signal while waiting for it ends the
// saver as it would a run.
int runSaverWayland(const SaverOptions& options, uint32_t daemonWindow, int32_t pixelSize)
{
    const WaylandOpened opened = wlconnOpen(nullptr, saverWakeFd());
    if (opened == WaylandOpenedRefused && !wlDisplay && options.platform == PlatformAutomatic)
        return runSaverX11(options, daemonWindow, pixelSize);
    if (opened != WaylandOpenedOk) {
        wlconnClose();
        if (opened == WaylandOpenedStopped)
            return 0;
        return fail(1,
                    opened == WaylandOpenedSilent ? "no answer from the Wayland compositor "
                                                  : "cannot connect to the Wayland compositor ",
                    wlconnName(nullptr));
    }
    presentUse(waylandPresent);
    videoUse(waylandVideo);
    std::string error;
    int status = 0;
    if (!surfacesOpen(options, error)) {
        status = fail(1, "", error);
    } else if (!presentSurfaceAttach(surfacePicture())) {
        status = fail(1, "cannot make an event queue", "");
    } else {
        fpsStart();
        if (!runOnSurface(pixelSize, options))
            status = fail(1, "cannot start the render thread", "");
        presentSurfaceDetach();
    }
    surfacesClose();
    if (connectionLost)
        status = fail(1, "lost the connection to the Wayland compositor", "");
    wlconnClose();
    return status;
}
