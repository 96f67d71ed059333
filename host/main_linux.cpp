// The native saver's process entry on Linux: the command line, the settings' three layers, the
// pixel size stored, the signals, the render thread, and the display it runs on, picked when it
// starts from those built in. The display opens its window, runs the render loop on it and reads its
// events until the run ends.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/present.h"
#include "engine/render.h"
#include "host/idle_linux.h"
#include "host/install.h"
#include "host/options.h"
#include "host/saver_linux.h"
#include "host/saver_wayland.h"
#include "host/saver_x11.h"
#include "resources/product.h"
#include "settings/keyfile.h"
#include "settings/pixelsize.h"
#include "settings/settings.h"

// The displays built in, the first the one taken when the one the rule picks is not.
static const SaverDisplay kDisplays[] = {
    {PlatformX11, runSaverX11},
    {PlatformWayland, runSaverWayland},
};

// The render thread and its two pipes (read end, write end), both ends non-blocking.
volatile sig_atomic_t stopSignalled = 0;                     // set by the signal handler
static const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP}; // the signals that end the run
static int stopPipe[2] = {-1, -1}; // written when the run is to end; the render loop's pacing watches it
static int donePipe[2] = {-1, -1}; // written by the render thread when its loop has returned
static pthread_t renderThread;     // the thread of the run in progress

void saverStop()
{
    keepRunning.store(false, std::memory_order_relaxed);
    const char byte = 0;
    ssize_t written = write(stopPipe[1], &byte, 1);
    (void)written;
}

static void drainPipe(int readEnd)
{
    char bytes[64];
    while (read(readEnd, bytes, sizeof bytes) > 0) {
    }
}

int saverWakeFd()
{
    return stopPipe[0];
}

void saverClearWake()
{
    drainPipe(stopPipe[0]);
}

int saverDoneFd()
{
    return donePipe[0];
}

static void stopOnSignal(int)
{
    stopSignalled = 1;
    saverStop();
}

// The render loop runs priorityThread - 1 levels above normal, as far as the system allows: an
// ordinary user may lower the priority but not raise it, and a refused change leaves it as it is.
static void setRunPriority(int16_t priorityThread)
{
    const int levels = priorityThread - 1;
    if (levels < -2 || levels > 2)
        return;
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno == 0)
        setpriority(PRIO_PROCESS, 0, current - levels);
}

static void catchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = stopOnSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals)
        sigaction(signal, &action, nullptr);
}

static bool openPipe(int ends[2])
{
    return pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0;
}

// The render thread: the loop, then word to the host that it has returned.
static void* renderThreadStart(void*)
{
    renderThreadMain(nullptr);
    const char byte = 0;
    ssize_t written = write(donePipe[1], &byte, 1);
    (void)written;
    return nullptr;
}

// The stop signals are blocked on the render thread, so their handler runs on the host's.
bool saverStartRender()
{
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (int signal : kStopSignals)
        sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    const int started = pthread_create(&renderThread, nullptr, renderThreadStart, nullptr);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return started == 0;
}

void saverJoinRender()
{
    pthread_join(renderThread, nullptr);
    drainPipe(donePipe[0]);
}

// Runs the render loop on the window until input, a close, a signal, the frame budget or an error
// ends it; a change of the window's size sets the loop up again at the new size. The frames are
// drawn for the screen the pixel size makes of the window. The budget counts the frames shown in
// all, and the simulated clock goes on from the whole second it had reached, so a resize neither
// lengthens a recording nor plays its opening again.
bool saverRunOnWindow(const SaverWindow& window, int bitsPerPixel, int pixelSize, const SaverOptions& options)
{
    int64_t shown = 0;
    while (true) {
        int width = 0, height = 0;
        if (!window.size(width, height))
            return true;
        const ShownScreen blocks = shownScreen(width, height, pixelSize);
        presentSetUp({blocks, options.delay, saverWakeFd(), window.overlay});
        const VideoMode screen = {static_cast<int16_t>(blocks.frameWidth < INT16_MAX ? blocks.frameWidth : INT16_MAX),
                                  static_cast<int16_t>(blocks.frameHeight < INT16_MAX ? blocks.frameHeight : INT16_MAX),
                                  static_cast<int16_t>(bitsPerPixel)};
        const int64_t start = options.simulatedRate > 0 ? options.startTime + shown / options.simulatedRate : 0;
        setUpRun({screen, start, options.simulatedRate, options.frames > 0 ? options.frames - shown : 0});
        saverClearWake();
        if (stopSignalled || window.ended())
            saverStop();
        if (!window.renderUntilDone())
            return false;
        shown += framesShown;
        const bool budgetSpent = options.frames > 0 && shown >= options.frames;
        if (!window.resized() || window.ended() || stopSignalled || budgetSpent)
            return true;
    }
}

static int fail(int status, const char* what, const std::string& detail)
{
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s%s\n", what, detail.c_str());
    return status;
}

int main(int argc, char** argv)
{
    // A write beyond the file-size limit fails with EFBIG and is reported like any other, the file
    // it would have replaced kept as it was, instead of the signal ending the program.
    signal(SIGXFSZ, SIG_IGN);
    SaverOptions options;
    std::string error;
    if (!parseSaverOptions(argc, argv, options, error))
        return fail(2, "", error);
    if (options.help || options.version) {
        std::fputs((options.help ? saverUsage() : saverVersion() + "\n").c_str(), stdout);
        return 0;
    }
    if (options.install || options.uninstall)
        return installCommand(options.install, stdout);
    if (options.idleSeconds > 0 && !options.save)
        return runIdleWatcher(options, argc, argv);
    uint32_t daemonWindow = 0;
    const char* named = std::getenv("XSCREENSAVER_WINDOW");
    const bool daemonMayName = options.placement == PlacementRoot || options.placement == PlacementFullScreen;
    if (daemonMayName && named && *named && !parseWindowId(named, daemonWindow))
        return fail(2, "XSCREENSAVER_WINDOW holds no window id: ", named);

    const std::string path = keyFilePath();
    // A save reads and writes the file under its lock, so two at once both land.
    if (options.save && !(lockKeyFile(path.c_str(), error) && keyFileLoadable(path.c_str(), error)))
        return fail(1, "cannot save the settings: ", error);
    int32_t pixelSize = kPixelSizeAutomatic;
    if (readsKeyFile(options, daemonWindow != 0))
        loadKeyFile(path.c_str(), saverSettings, stderr, &pixelSize);
    applySettingOptions(options, saverSettings);
    if (options.pixelSize >= 0)
        pixelSize = options.pixelSize;
    if (options.save) {
        if (!saveKeyFile(path.c_str(), saverSettings, error, &pixelSize,
                         options.idleSeconds > 0 ? &options.idleSeconds : nullptr))
            return fail(1, "cannot save the settings: ", error);
        return 0;
    }

    // A display the rule picks but this build lacks gives way to the first built in; one asked for does not.
    const SaverPlatform wanted = choosePlatform(options, daemonWindow != 0, std::getenv("WAYLAND_DISPLAY"));
    const SaverDisplay* display = &kDisplays[0];
    bool built = false;
    for (const SaverDisplay& candidate : kDisplays) {
        if (candidate.platform == wanted) {
            display = &candidate;
            built = true;
        }
    }
    if (!built && options.platform != PlatformAutomatic)
        return fail(1, platformName(wanted), " is not built in");

    setRunPriority(saverSettings.priorityThread);
    if (!openPipe(stopPipe) || !openPipe(donePipe))
        return fail(1, "cannot make a pipe: ", std::strerror(errno));
    catchStopSignals();
    return display->run(options, daemonWindow, pixelSize);
}
