// taluvex-bench-probe.exe: the Windows backend's showing of a finished frame, driven from outside.
// Takes the display full screen in the mode given on the command line, makes the render loop's
// bitmap of the drawing area at the given zoom, and on each "frame N" line of standard input draws
// and shows N frames of a morph at the given quality as the render loop does (upload, blit onto the
// back buffer, flip), then prints "done" with the microseconds the batch spent in each of the three
// and in the drawing. Prints "ready" once the display is open; any other line or the end of input
// ends it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <windows.h>

#include "display/fullscreen_win32.h"
#include "display/present.h"
#include "engine/render.h"
#include "engine/plot.h"
#include "engine/ranges.h"
#include "settings/settings.h"
#include "tools/bench_frames.h"
#include "tools/probe_screen_win32.h"

static const char kWindowClass[] = "TaluvexBenchProbe"; // the probe's own window class

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: taluvex-bench-probe WIDTH HEIGHT ZOOM BITS QUALITY\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]), zoom = std::atoi(argv[3]);
    const int bits = std::atoi(argv[4]), quality = std::atoi(argv[5]);
    if (width <= 0 || width > TALUVEX_LARGEST_SIDE || height <= 0 || height > TALUVEX_LARGEST_SIDE || zoom < 1
        || zoom > 100 || (bits != 16 && bits != 32) || quality < 1 || quality > 300) {
        std::fprintf(stderr, "taluvex-bench-probe: bad mode %s %s %s %s %s\n", argv[1], argv[2], argv[3], argv[4],
                     argv[5]);
        return 2;
    }
    const int areaWidth = width * zoom / 100, areaHeight = height * zoom / 100;

    HWND window = openProbeScreen(kWindowClass, width, height, bits);
    if (!window) {
        return 1;
    }
    drawArea = {static_cast<int16_t>(areaWidth), static_cast<int16_t>(areaHeight), areaWidth * areaHeight};
    const size_t pixelCount = static_cast<size_t>(areaWidth) * areaHeight;
    std::vector<uint32_t> frame32(bits == 32 ? pixelCount : 0);
    std::vector<uint16_t> frame16(bits == 16 ? pixelCount : 0);
    void* pixels = bits == 32 ? static_cast<void*>(frame32.data()) : static_cast<void*>(frame16.data());
    const std::vector<IfsFigure> figures = morphFigures();
    void* bitmap = plotReserve(benchPoints()) ? presentMakeBitmap(areaWidth, areaHeight, bits, pixels) : nullptr;
    saverSettings.quality.value = static_cast<int16_t>(quality);
    if (!bitmap) {
        closeFullScreen();
        std::printf("error: no bitmap\n");
        return 1;
    }
    const int left = (width - areaWidth) / 2, top = (height - areaHeight) / 2;
    const int32_t bytes = static_cast<int32_t>(pixelCount * (bits / 8));
    size_t shown = 0;
    pumpMessages();
    std::printf("ready\n");
    std::fflush(stdout);

    LARGE_INTEGER ticksPerSecond;
    QueryPerformanceFrequency(&ticksPerSecond);
    const double tickMicroseconds = 1e6 / static_cast<double>(ticksPerSecond.QuadPart);
    char line[64];
    long count = 0;
    while (std::fgets(line, sizeof line, stdin) && std::sscanf(line, "frame %ld", &count) == 1 && count >= 0) {
        LONGLONG spent[4] = {0, 0, 0, 0}; // ticks in the upload, the blit, the flip and the drawing
        LARGE_INTEGER marks[4];
        for (long i = 0; i < count; i++) {
            LARGE_INTEGER drawStart;
            QueryPerformanceCounter(&drawStart);
            drawFigure(figures[shown], {pixels, bits == 32}, true);
            QueryPerformanceCounter(&marks[0]);
            spent[3] += marks[0].QuadPart - drawStart.QuadPart;
            presentUpload(bitmap, frameRecord(pixels, areaWidth, areaHeight, bits, bytes));
            QueryPerformanceCounter(&marks[1]);
            presentBlit(bitmap, left, top, areaWidth, areaHeight);
            QueryPerformanceCounter(&marks[2]);
            presentFlip();
            QueryPerformanceCounter(&marks[3]);
            for (int step = 0; step < 3; step++) {
                spent[step] += marks[step + 1].QuadPart - marks[step].QuadPart;
            }
            shown = (shown + 1) % figures.size();
        }
        pumpMessages();
        std::printf("done %.1f %.1f %.1f %.1f\n", spent[0] * tickMicroseconds, spent[1] * tickMicroseconds,
                    spent[2] * tickMicroseconds, spent[3] * tickMicroseconds);
        std::fflush(stdout);
    }
    presentFreeBitmap(bitmap);
    closeFullScreen();
    DestroyWindow(window);
    return 0;
}
