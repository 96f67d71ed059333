// Owns the rows of the benchmarks that tell drawing from showing, the engine's share of a row, and
// the start of an Xvfb for them, and the processor time of a server.
#include "tools/bench_screens.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/bench_shared.h"

ScreenRow screenRow(const benchmark::State& state)
{
    ScreenRow row;
    row.screenWidth = static_cast<int>(state.range(0));
    row.screenHeight = static_cast<int>(state.range(1));
    const int zoom = static_cast<int>(state.range(2));
    row.areaWidth = row.screenWidth * zoom / 100;
    row.areaHeight = row.screenHeight * zoom / 100;
    row.left = (row.screenWidth - row.areaWidth) / 2;
    row.top = (row.screenHeight - row.areaHeight) / 2;
    row.depth32 = state.range(3) == 32;
    return row;
}

void reportFrame(benchmark::State& state, std::chrono::steady_clock::time_point start, double frames)
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frame_us"] = elapsed / frames * 1e6;
}

void screenSizes(benchmark::internal::Benchmark* bench)
{
    for (const int depth : {32, 16}) {
        for (const int zoom : {80, 100}) {
            bench->Args({1920, 1080, zoom, depth});
            bench->Args({3840, 2160, zoom, depth});
        }
    }
    bench->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void showSizes(benchmark::internal::Benchmark* bench)
{
    for (const int depth : {32, 16}) {
        for (const int quality : {40, 300}) {
            for (const int zoom : {80, 100}) {
                bench->Args({1920, 1080, zoom, depth, quality});
                bench->Args({3840, 2160, zoom, depth, quality});
            }
        }
    }
    bench->Unit(benchmark::kMicrosecond)->UseRealTime();
}

// The engine's share: a fresh frame of the drawing area as the render loop draws it.
void BM_Draw(benchmark::State& state)
{
    const ScreenRow row = screenRow(state);
    PlotFrame frame = openBenchFrame(row.areaWidth, row.areaHeight, row.depth32);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        drawFigure(benchFigure, frame, true);
    reportFloor(state, start, static_cast<double>(state.iterations()));
    reportFrame(state, start, static_cast<double>(state.iterations()));
    closeBenchFrame(frame);
}

// Xvfb writes its display number to a pipe once it accepts clients.
bool startXvfb(const std::vector<const char*>& screenArguments, pid_t& process)
{
    int ready[2];
    if (pipe(ready) != 0)
        return false;
    const std::string fd = std::to_string(ready[1]);
    std::vector<const char*> arguments = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp"};
    arguments.insert(arguments.end(), screenArguments.begin(), screenArguments.end());
    arguments.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (child == 0) {
        close(ready[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDERR_FILENO);
        execvp("Xvfb", const_cast<char* const*>(arguments.data()));
        _exit(127);
    }
    close(ready[1]);
    process = child;
    std::string number;
    struct pollfd wait = {ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 10000) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    if (number.empty())
        return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

void stopProcess(pid_t& process)
{
    if (process > 0) {
        kill(process, SIGTERM);
        waitpid(process, nullptr, 0);
        process = 0;
    }
}

// The scheduler's count of each thread in nanoseconds where the kernel keeps it, else the process's
// user and system times in clock ticks.
double processSeconds(pid_t process)
{
    const std::string folder = "/proc/" + std::to_string(process);
    if (DIR* tasks = opendir((folder + "/task").c_str())) {
        double total = 0.0;
        bool any = false;
        while (const dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.')
                continue;
            FILE* stats = std::fopen((folder + "/task/" + task->d_name + "/schedstat").c_str(), "r");
            unsigned long long onCpu = 0;
            if (stats && std::fscanf(stats, "%llu", &onCpu) == 1) {
                total += static_cast<double>(onCpu) * 1e-9;
                any = true;
            }
            if (stats)
                std::fclose(stats);
        }
        closedir(tasks);
        if (any)
            return total;
    }
    FILE* stat = std::fopen((folder + "/stat").c_str(), "r");
    if (!stat)
        return -1.0;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    unsigned long user = 0, system = 0;
    // After the name: state, then eleven fields before the user and system times.
    if (!end || std::sscanf(end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2)
        return -1.0;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
