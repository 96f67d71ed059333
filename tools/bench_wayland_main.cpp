// taluvex-bench-wayland: what the saver costs on a Wayland compositor, as BM_SaverPaced of
// taluvex-bench-x11 measures it on X: the real render loop on a full-screen surface at the saver's
// defaults, paced and back to back, with this program's processor time and the compositor's a frame.
// It uses the compositor $WAYLAND_DISPLAY names (its process found through the socket's peer), or
// starts a headless weston with the pixman renderer of its own at each row's size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "display/present.h"
#include "display/present_wayland.h"
#include "display/wlconn_wayland.h"
#include "engine/render.h"
#include "host/window_wayland.h"
#include "settings/pixelsize.h"
#include "settings/settings.h"
#include "tools/bench_screens.h"
#include "tools/bench_shared.h"

// The compositor of a row: the one the session names, or a weston started for the row.
static bool sessionCompositor = false; // $WAYLAND_DISPLAY was set when the program started
static pid_t westonProcess = 0;        // the weston started for the row in progress
static std::string runtimeFolder;      // the folder of weston's socket, made for this run

// A headless weston of width x height on a socket of its own, exported as WAYLAND_DISPLAY once the
// socket is there; false when it could not be started.
static bool startWeston(int width, int height)
{
    if (runtimeFolder.empty()) {
        char folder[] = "/tmp/taluvex-bench-wayland.XXXXXX";
        if (!mkdtemp(folder))
            return false;
        runtimeFolder = folder;
        setenv("XDG_RUNTIME_DIR", folder, 1);
    }
    const std::string socket = "wayland-bench";
    const std::string widthArgument = "--width=" + std::to_string(width);
    const std::string heightArgument = "--height=" + std::to_string(height);
    const std::string socketArgument = "--socket=" + socket;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execlp("weston", "weston", "--backend=headless-backend.so", "--use-pixman", socketArgument.c_str(),
               widthArgument.c_str(), heightArgument.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    westonProcess = child;
    const std::string path = runtimeFolder + "/" + socket;
    for (int tries = 0; tries < 200; tries++) {
        struct stat status = {};
        if (stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
            setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
            return true;
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            westonProcess = 0;
            return false;
        }
        usleep(50000);
    }
    stopProcess(westonProcess);
    return false;
}

// The process at the other end of the connection: the compositor.
static pid_t compositorProcess()
{
    ucred peer = {};
    socklen_t size = sizeof peer;
    if (getsockopt(wl_display_get_fd(wlDisplay), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return 0;
    return peer.pid;
}

// Connects to the row's compositor and waits for the picture's surface to be configured; false
// with the reason in state.
static bool openSurface(benchmark::State& state, int width, int height)
{
    if (!sessionCompositor && !startWeston(width, height)) {
        state.SkipWithError("no WAYLAND_DISPLAY, and no headless weston could be started");
        return false;
    }
    std::string error;
    if (wlconnOpen(nullptr, -1) != WaylandOpenedOk || !surfacesOpen(SaverOptions(), error)) {
        state.SkipWithError(("cannot show on the compositor: " + error).c_str());
        return false;
    }
    int shownWidth = 0, shownHeight = 0, scale = 1;
    for (int tries = 0; tries < 100 && !surfacePictureSize(shownWidth, shownHeight, scale); tries++) {
        if (!wlconnPump(-1, -1, 100000))
            break;
        surfacesUpdate(false);
    }
    if (!surfacePictureSize(shownWidth, shownHeight, scale) || !presentSurfaceAttach(surfacePicture())) {
        state.SkipWithError("the compositor configured no surface");
        return false;
    }
    return true;
}

static void closeSurface()
{
    presentSurfaceDetach();
    surfacesClose();
    wlconnClose();
    stopProcess(westonProcess);
}

// The compositor of the row in progress, whose processor time the runs read.
static pid_t rowCompositor = 0;

static double compositorSeconds()
{
    return processSeconds(rowCompositor);
}

// A run's end waits for the compositor to have taken its last requests.
static void compositorDone()
{
    wl_display_roundtrip(wlDisplay);
}

// The saver as a user runs it: the default settings on a full-screen surface of the row's size (on
// a compositor of the session, whatever size it gives), paced by the delay in microseconds (the
// saver's default, or 0 for frames back to back), kSaverFrames after a warm start
// (measurePacedRuns). Per frame shown: frame_us the wall time, saver_us this program's processor
// time, server_us the compositor's; share_pct the two together as a share of one core.
static void BM_SaverPacedWayland(benchmark::State& state)
{
    constexpr int64_t kSaverFrames = 1200;
    if (!openSurface(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        closeSurface();
        return;
    }
    int width = 0, height = 0, scale = 1;
    surfacePictureSize(width, height, scale);
    const ShownScreen shown = shownScreen(width, height, 1);
    presentSetUp({shown, state.range(2), -1, nullptr});
    saverSettings = SaverSettings();
    const VideoMode screen = {static_cast<int16_t>(shown.frameWidth), static_cast<int16_t>(shown.frameHeight), 32};
    rowCompositor = compositorProcess();
    measurePacedRuns(state, screen, kSaverFrames, compositorSeconds, compositorDone);
    endBenchAnimation();
    closeSurface();
}

// Full HD and 4K, each paced as the saver's default and back to back.
static void pacedSizes(benchmark::internal::Benchmark* bench)
{
    for (const int64_t delay : {int64_t{16667}, int64_t{0}}) {
        bench->Args({1920, 1080, delay});
        bench->Args({3840, 2160, delay});
    }
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}

BENCHMARK(BM_SaverPacedWayland)->Apply(pacedSizes);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    signal(SIGPIPE, SIG_IGN);
    const char* named = std::getenv("WAYLAND_DISPLAY");
    sessionCompositor = named && *named;
    presentUse(waylandPresent);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!runtimeFolder.empty()) {
        for (const char* left : {"/wayland-bench", "/wayland-bench.lock"})
            unlink((runtimeFolder + left).c_str());
        rmdir(runtimeFolder.c_str());
    }
    return 0;
}
