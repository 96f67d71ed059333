// taluvex-bench-wine: which part of a frame of the Windows build is drawing and which is showing, as
// far as Wine on Xvfb can show it. At full-HD and 4K screens, with the drawing area at zoom 80 and
// 100, it times the engine's fresh frame and the Windows backend's showing of a finished frame
// (upload, blit onto the back buffer, flip), which taluvex-bench-probe.exe of the cross build does
// under Wine, DirectDraw full screen in a virtual desktop on an Xvfb of the row's size, in batches
// asked for over a pipe.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bench_screens.h"

// The run's Wine side: whether it can run at all, and the Xvfb and wineserver kept up between rows.
static bool wineReady = false;            // the cross build's probe, wine and the build's prefix are there
static pid_t xvfbProcess = 0;             // the Xvfb of the current screen size, ended at exit
static int xvfbWidth = 0, xvfbHeight = 0; // its size; 0 before the first row

static const char kProbePath[] = TALUVEX_WIN32_BUILD "/tools/taluvex-bench-probe.exe";
static const char kPrefixPath[] = TALUVEX_WIN32_BUILD "/wine/prefix";
// The probe runs in a Wine virtual desktop of the screen's size, where Wine changes modes (16 bits
// on the 24-bit Xvfb included) as on a real display: the desktop the probe asks for by name, and the
// key that gives that desktop its size.
static const char kDesktopName[] = "taluvex-bench";
static const char kProbeDesktopKey[] = "HKCU\\Software\\Wine\\AppDefaults\\taluvex-bench-probe.exe\\Explorer";
static const char kDesktopSizesKey[] = "HKCU\\Software\\Wine\\Explorer\\Desktops";

// Runs a program with its arguments to its end, output silenced; true when it exits with 0.
static bool runQuietly(const std::vector<const char*>& arguments)
{
    std::vector<const char*> argv = arguments;
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        execvp(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Finds the probe and wine, and makes the build's Wine prefix the way the Wine tests make it.
static void prepareWine()
{
    if (access(kProbePath, R_OK) != 0) {
        std::fprintf(stderr, "taluvex-bench-wine: no %s (build the cross build first): the Show rows are skipped\n",
                     kProbePath);
        return;
    }
    if (!runQuietly({"wine", "--version"})) {
        std::fprintf(stderr, "taluvex-bench-wine: wine does not run: the Show rows are skipped\n");
        return;
    }
    if (!runQuietly({"bash", "-c", "source \"$0/tests/wine/lib.sh\" && lib_init \"$1\" bench && wine_prefix",
                     TALUVEX_SOURCE_DIR, TALUVEX_WIN32_BUILD})) {
        std::fprintf(stderr, "taluvex-bench-wine: the Wine prefix %s could not be made: the Show rows are skipped\n",
                     kPrefixPath);
        return;
    }
    setenv("WINEPREFIX", kPrefixPath, 1);
    setenv("WINEARCH", "win32", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    setenv("WINEDEBUG", "-all", 1);
    wineReady = true;
}

// Ends the wineserver of the prefix with every Wine process on it, and waits until it is gone.
static void stopWine()
{
    if (wineReady) {
        runQuietly({"wineserver", "-k"});
        runQuietly({"wineserver", "-w"});
    }
}

// An Xvfb of exactly the screen size, with a wineserver that stays up between probes and a virtual
// desktop of that size for the probe; a new size means a new Xvfb, and Wine's processes of the old
// one go with its server.
static bool screenOfSize(int width, int height)
{
    if (xvfbProcess > 0 && xvfbWidth == width && xvfbHeight == height)
        return true;
    stopWine();
    stopProcess(xvfbProcess);
    xvfbWidth = xvfbHeight = 0;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    if (!startXvfb({"-screen", "0", screen.c_str(), "-noreset"}, xvfbProcess))
        return false;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (!runQuietly({"wineserver", "-p"})
        || !runQuietly({"wine", "reg", "add", kProbeDesktopKey, "/v", "Desktop", "/d", kDesktopName, "/f"})
        || !runQuietly({"wine", "reg", "add", kDesktopSizesKey, "/v", kDesktopName, "/d", size.c_str(), "/f"}))
        return false;
    xvfbWidth = width;
    xvfbHeight = height;
    return true;
}

// A probe running under Wine: its pid and the two ends of its pipes.
struct Probe {
    pid_t process;
    int commands; // its standard input
    int replies;  // its standard output
};

// Reads one line of the probe's output, waiting up to the deadline; empty on silence or its end. The
// carriage return of a Windows program's text output is dropped.
static std::string readReply(const Probe& probe, int timeoutMs)
{
    std::string line;
    struct pollfd wait = {probe.replies, POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, timeoutMs) == 1 && read(probe.replies, &c, 1) == 1 && c != '\n')
        line += c;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

static Probe startProbe(const ScreenRow& row, int zoom, int quality)
{
    int commands[2], replies[2];
    if (pipe(commands) != 0)
        return {0, -1, -1};
    if (pipe(replies) != 0) {
        close(commands[0]);
        close(commands[1]);
        return {0, -1, -1};
    }
    const std::string width = std::to_string(row.screenWidth), height = std::to_string(row.screenHeight);
    const std::string zoomText = std::to_string(zoom), bits = row.depth32 ? "32" : "16";
    const std::string qualityText = std::to_string(quality);
    const pid_t child = fork();
    if (child == 0) {
        dup2(commands[0], STDIN_FILENO);
        dup2(replies[1], STDOUT_FILENO);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDERR_FILENO);
        close(commands[0]);
        close(commands[1]);
        close(replies[0]);
        close(replies[1]);
        execlp("wine", "wine", kProbePath, width.c_str(), height.c_str(), zoomText.c_str(), bits.c_str(),
               qualityText.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(commands[0]);
    close(replies[1]);
    return {child > 0 ? child : 0, commands[1], replies[0]};
}

// Ends the probe's input, which ends the probe, and waits for it; a probe that does not end within
// ten seconds (one held by a message box, say) is killed.
static void stopProbe(Probe& probe)
{
    close(probe.commands);
    close(probe.replies);
    for (int wait = 0; probe.process > 0 && wait < 100; wait++) {
        if (waitpid(probe.process, nullptr, WNOHANG) == probe.process)
            probe.process = 0;
        else
            usleep(100000);
    }
    if (probe.process > 0) {
        kill(probe.process, SIGKILL);
        waitpid(probe.process, nullptr, 0);
        probe.process = 0;
    }
}

// Asks for a batch of frames and waits for the reply; seconds it took, or a negative number when the
// probe did not answer. The microseconds the probe spent in upload, blit, flip and drawing are added
// to parts.
static double runBatch(const Probe& probe, long frames, double parts[4])
{
    const std::string command = "frame " + std::to_string(frames) + "\n";
    const auto start = std::chrono::steady_clock::now();
    if (write(probe.commands, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
        return -1.0;
    const std::string reply = readReply(probe, 120000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double upload = 0.0, blit = 0.0, flip = 0.0, draw = 0.0;
    if (std::sscanf(reply.c_str(), "done %lf %lf %lf %lf", &upload, &blit, &flip, &draw) != 4)
        return -1.0;
    parts[0] += upload;
    parts[1] += blit;
    parts[2] += flip;
    parts[3] += draw;
    return seconds;
}

// The Windows backend's share: each batch draws and shows frames of a morph at the row's quality, as
// the render loop hands them over (upload, blit, flip). The batch is sized so that the pipe's round
// trip, measured first with empty batches, is under 1% of it; trip_pct gives the share it had, and
// draw_us, upload_us, blit_us and flip_us the probe's own split of frame_us, show_us the last three
// together.
static void BM_WineShow(benchmark::State& state)
{
    if (!wineReady) {
        state.SkipWithError("no Wine or no cross build");
        return;
    }
    const ScreenRow row = screenRow(state);
    if (!screenOfSize(row.screenWidth, row.screenHeight)) {
        state.SkipWithError("no Xvfb and wineserver of this size");
        return;
    }
    Probe probe = startProbe(row, static_cast<int>(state.range(2)), static_cast<int>(state.range(4)));
    const std::string greeting = probe.process ? readReply(probe, 30000) : std::string();
    if (greeting != "ready") {
        stopProbe(probe);
        state.SkipWithError(greeting.empty() ? "the probe did not start under Wine" : greeting.c_str());
        return;
    }
    double parts[4] = {0.0, 0.0, 0.0, 0.0};
    double trip = 1.0;
    for (int i = 0; i < 5; i++)
        trip = std::fmin(trip, runBatch(probe, 0, parts));
    runBatch(probe, 5, parts);
    const double estimate = runBatch(probe, 10, parts) / 10.0;
    parts[0] = parts[1] = parts[2] = parts[3] = 0.0;
    if (trip < 0.0 || estimate <= 0.0) {
        stopProbe(probe);
        state.SkipWithError("the probe stopped answering");
        return;
    }
    const long batch = std::max(10L, static_cast<long>(std::ceil(100.0 * trip / estimate)));
    double seconds = 0.0;
    for (auto _ : state) {
        const double taken = runBatch(probe, batch, parts);
        if (taken < 0.0) {
            state.SkipWithError("the probe stopped answering");
            break;
        }
        seconds += taken;
    }
    stopProbe(probe);
    const double frames = static_cast<double>(batch) * static_cast<double>(state.iterations());
    state.counters["frame_us"] = seconds / frames * 1e6;
    state.counters["upload_us"] = parts[0] / frames;
    state.counters["blit_us"] = parts[1] / frames;
    state.counters["flip_us"] = parts[2] / frames;
    state.counters["draw_us"] = parts[3] / frames;
    state.counters["show_us"] = (parts[0] + parts[1] + parts[2]) / frames;
    state.counters["batch"] = static_cast<double>(batch);
    state.counters["trip_pct"] = trip / (seconds / static_cast<double>(state.iterations())) * 100.0;
}

BENCHMARK(BM_Draw)->Apply(screenSizes);
BENCHMARK(BM_WineShow)->Apply(showSizes);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    prepareWine();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stopWine();
    stopProcess(xvfbProcess);
    return 0;
}
