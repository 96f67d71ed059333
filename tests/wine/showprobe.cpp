// Checks under Wine that the Windows presentation backend leaves exactly the right pixels on the screen
// after every flip of the DirectDraw chain. It takes the display full screen, clears it and shows a
// script of frames in a drawing area centred on the screen as the render loop does (upload, blit,
// flip), and after each flip reads the whole screen back: the frame inside the area, black outside.
// The frames are made to catch a showing that brings too little up to date, band by band of rows:
// the chain swaps its two buffers on a flip, so the back buffer holds the frame before last (which
// the probe checks once, as the script's power rests on it). The script ends on frames the engine
// draws, some of them shown again without being drawn again, as the render loop shows them, so that
// the showing takes what changed from the engine's record of its stores.
// Usage: showprobe WIDTH HEIGHT BITS AREA_WIDTH AREA_HEIGHT [lossflip | lost | refuseflip | refused]
//   lossflip    prints the number of the flip that should find the chain lost (the test ddraw.dll's
//               TALUVEX_DDRAW_LOSE), the second of a run of identical frames, and shows nothing
//   lost        the chain is lost at that flip: the frame of that flip is not checked, all others are
//   refuseflip  prints the number of the flip that should fail without flipping (TALUVEX_DDRAW_REFUSE),
//               the narrow frame after a wide one, and shows nothing
//   refused     that flip fails: its frame is not checked, all others are
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "display/fullscreen_win32.h"
#include "display/present.h"
#include "engine/plot.h"
#include "engine/render.h"
#include "tests/wine/readback_win32.h"
#include "tools/probe_screen_win32.h"

static const char kWindowClass[] = "TaluvexShowProbe"; // the probe's own window class
constexpr int kBandRows = 16;     // the rows of a band, the unit a showing may bring up to date at a time
constexpr int kClearFlips = 2;    // the flips of the render loop's screen clear, before the first frame
constexpr int kRandomFrames = 24; // frames of random bands on each side of the run of identical frames

// The case: the display mode and the drawing area centred in it.
static int screenWidth, screenHeight, depth;
static int areaWidth, areaHeight, areaLeft, areaTop;
static uint32_t randomState = 12345; // the script's random numbers, the same on every run

// The screen read back: a 32-bit top-down DIB section of the screen's size, selected into its context.
static HDC captureContext;
static uint32_t* capturePixels;

// One frame of the script.
struct Frame {
    std::string name;             // what the frame is there to catch, for the failure's line
    std::vector<uint32_t> pixels; // the area's pixels in the frame's own format, top row first
    int figure = -1;              // the catalogue figure the engine draws for it, -1 for a made frame
    bool drawn = false;           // the engine draws it; else the engine's frame before is shown again
};

// The frames in the order shown, and two places in it the checks need.
struct Script {
    std::vector<Frame> frames;
    size_t narrowAfterWide; // shown when the back buffer holds the wide frame before last
    size_t steadyAt;        // the second of a run of identical frames, where the chain is lost
};

// The lit columns [left, right) of one band; none when left >= right.
struct Span {
    int left, right;
};

static uint32_t nextRandom()
{
    randomState = randomState * 1664525u + 1013904223u;
    return randomState;
}

// A random colour that stays lit however it is compared: red and blue keep their lowest bit set.
static uint32_t litColour()
{
    const uint32_t value = nextRandom();
    return depth == 16 ? ((value >> 16) | 0x0821u) & 0xFFFFu : ((value >> 8) | 0x010101u) & 0xFFFFFFu;
}

static int bandCount()
{
    return (areaHeight + kBandRows - 1) / kBandRows;
}

// The same span in every band.
static std::vector<Span> everyBand(int left, int right)
{
    return std::vector<Span>(static_cast<size_t>(bandCount()), Span{left, right});
}

// A frame lit only in each band's span: every pixel of it, or at random litPercent of them, each in a
// colour of its own. Spans are clipped to the area.
static Frame spanFrame(const std::string& name, const std::vector<Span>& spans, int litPercent = 100)
{
    Frame frame = {name, std::vector<uint32_t>(static_cast<size_t>(areaWidth) * areaHeight, 0)};
    for (int y = 0; y < areaHeight; y++) {
        const Span span = spans[static_cast<size_t>(y / kBandRows)];
        for (int x = std::max(span.left, 0); x < std::min(span.right, areaWidth); x++) {
            if (litPercent >= 100 || static_cast<int>(nextRandom() >> 8) % 100 < litPercent) {
                frame.pixels[static_cast<size_t>(y) * areaWidth + x] = litColour();
            }
        }
    }
    return frame;
}

// A frame lit only at the given pixels.
static Frame pointFrame(const std::string& name, const std::vector<POINT>& points)
{
    Frame frame = spanFrame(name, everyBand(0, 0));
    for (const POINT& point : points) {
        frame.pixels[static_cast<size_t>(point.y) * areaWidth + point.x] = litColour();
    }
    return frame;
}

// The frame that stands back places from the end of the script (1 for the last), again under name.
static Frame again(const std::vector<Frame>& script, size_t back, const std::string& name)
{
    return {name, script[script.size() - back].pixels};
}

// Frames of random spans (a quarter of the bands empty), some sparse, some repeating the frame before
// or the one before that.
static void addRandomFrames(std::vector<Frame>& script, int count)
{
    static const int kLitPercents[] = {100, 40, 3};
    for (int i = 0; i < count; i++) {
        const uint32_t kind = nextRandom() >> 8;
        if (kind % 6 == 0 && script.size() >= 1) {
            script.push_back(again(script, 1, "random, as the frame before"));
            continue;
        }
        if (kind % 6 == 1 && script.size() >= 2) {
            script.push_back(again(script, 2, "random, as two frames before"));
            continue;
        }
        std::vector<Span> spans = everyBand(0, 0);
        for (Span& span : spans) {
            if ((nextRandom() >> 8) % 4 != 0) {
                span.left = static_cast<int>((nextRandom() >> 8) % static_cast<uint32_t>(areaWidth));
                span.right = span.left + 1
                             + static_cast<int>((nextRandom() >> 8) % static_cast<uint32_t>(areaWidth - span.left));
            }
        }
        script.push_back(spanFrame("random", spans, kLitPercents[(kind >> 4) % 3]));
    }
}

// The script of frames. Its run of identical frames in the middle is where a lost chain catches a
// showing that still trusts what the lost buffers held.
static Script frameScript()
{
    const int w = areaWidth, h = areaHeight, last = bandCount() - 1;
    const int third = w / 3, half = w / 2;
    Script made = {{}, 0, 0};
    std::vector<Frame>& script = made.frames;
    script.push_back(spanFrame("black", everyBand(0, 0)));
    // Wide, narrow, narrow: after the swap the back buffer still holds the wide one.
    script.push_back(spanFrame("wide", everyBand(0, w)));
    made.narrowAfterWide = script.size();
    script.push_back(spanFrame("narrow after wide", everyBand(third, third + 40)));
    script.push_back(spanFrame("narrow again", everyBand(third, third + 40)));
    std::vector<Span> alternate = everyBand(half, half + 7);
    for (size_t band = 1; band < alternate.size(); band += 2) {
        alternate[band] = {0, w};
    }
    script.push_back(spanFrame("wide in odd bands", alternate));
    script.push_back(spanFrame("narrow in every band", everyBand(half, half + 7)));
    script.push_back(spanFrame("narrower", everyBand(half + 2, half + 5)));
    // A band lit as two frames before but not as the frame before, then the same frame twice more.
    std::vector<Span> twoBands = everyBand(0, 0);
    twoBands[static_cast<size_t>(std::min(2, last))] = {w / 5, half};
    twoBands[static_cast<size_t>(std::max(last - 1, 0))] = {w - 60, w};
    script.push_back(spanFrame("two bands", twoBands, 60));
    std::vector<Span> otherBand = everyBand(0, 0);
    otherBand[static_cast<size_t>(std::min(3, last))] = {10, 20};
    script.push_back(spanFrame("another band", otherBand));
    script.push_back(again(script, 2, "as two frames before"));
    script.push_back(again(script, 1, "as the frame before"));
    script.push_back(again(script, 1, "as the frame before again"));
    // The first and the last column, the last (partial) band.
    std::vector<POINT> edges;
    for (int y = 0; y < h; y++) {
        edges.push_back({0, y});
        edges.push_back({w - 1, y});
    }
    for (int x = 1; x < w - 1; x++) {
        edges.push_back({x, h - 1});
    }
    script.push_back(pointFrame("edges", edges));
    script.push_back(spanFrame("black after the edges", everyBand(0, 0)));
    script.push_back(spanFrame("black again", everyBand(0, 0)));
    const int lastTop = last * kBandRows;
    script.push_back(
        pointFrame("the last band's corners", {{0, lastTop}, {w - 1, lastTop}, {0, h - 1}, {w - 1, h - 1}}));
    script.push_back(spanFrame("everything lit", everyBand(0, w)));
    script.push_back(spanFrame("black after everything", everyBand(0, 0)));
    std::vector<Span> lastBand = everyBand(0, 0);
    lastBand[static_cast<size_t>(last)] = {0, w};
    script.push_back(spanFrame("the last band", lastBand));
    script.push_back(spanFrame("black after the last band", everyBand(0, 0)));
    addRandomFrames(script, kRandomFrames);
    script.push_back(spanFrame("steady", everyBand(third, w - 3), 30));
    made.steadyAt = script.size();
    for (int i = 0; i < 3; i++) {
        script.push_back(again(script, 1, "steady"));
    }
    addRandomFrames(script, kRandomFrames);
    script.push_back(spanFrame("everything lit", everyBand(0, w)));
    script.push_back(spanFrame("the right edge", everyBand(w - 3, w)));
    script.push_back(spanFrame("the right edge again", everyBand(w - 3, w)));
    script.push_back(spanFrame("black at the end", everyBand(0, 0)));
    // The engine's frames: each shape shown twice or three times, drawn once.
    const int figures[] = {3, 3, 3, 8, 8, 19, 0, 0, 0, 25};
    for (size_t k = 0; k < sizeof(figures) / sizeof(figures[0]); k++) {
        const bool drawn = k == 0 || figures[k] != figures[k - 1];
        script.push_back({drawn ? "the engine's frame" : "the engine's frame again", {}, figures[k], drawn});
    }
    script.push_back(spanFrame("black after the engine's frames", everyBand(0, 0)));
    return made;
}

// The engine's frame buffer, drawn as the render loop draws it.
static std::vector<uint8_t> engineFrame;
static bool engineDrawn = false; // the engine has drawn into it, so the next drawing clears its stores

// Draws the frame's figure into the engine's buffer unless it shows the frame before again, and
// notes the pixels to compare.
static void drawEngineFrame(Frame& frame)
{
    if (engineFrame.empty()) {
        drawArea = {static_cast<int16_t>(areaWidth), static_cast<int16_t>(areaHeight), areaWidth * areaHeight};
        engineFrame.assign(static_cast<size_t>(areaWidth) * areaHeight * (depth / 8), 0);
        plotReserve(plotPointCount());
    }
    if (frame.drawn) {
        drawFigure(kFigureCatalogue[frame.figure], {engineFrame.data(), depth == 32}, engineDrawn);
        engineDrawn = true;
    }
    frame.pixels.assign(static_cast<size_t>(areaWidth) * areaHeight, 0);
    for (size_t i = 0; i < frame.pixels.size(); i++) {
        if (depth == 16) {
            uint16_t value;
            std::memcpy(&value, &engineFrame[i * 2], 2);
            frame.pixels[i] = value;
        } else {
            std::memcpy(&frame.pixels[i], &engineFrame[i * 4], 4);
        }
    }
}

// The frame as the render loop hands it over: packed rows of 4 or 2 bytes a pixel.
static std::vector<uint8_t> scriptBytes(const Frame& frame)
{
    std::vector<uint8_t> bytes(frame.pixels.size() * static_cast<size_t>(depth / 8));
    for (size_t i = 0; i < frame.pixels.size(); i++) {
        if (depth == 16) {
            const uint16_t value = static_cast<uint16_t>(frame.pixels[i]);
            std::memcpy(&bytes[i * 2], &value, 2);
        } else {
            std::memcpy(&bytes[i * 4], &frame.pixels[i], 4);
        }
    }
    return bytes;
}

// The render loop's screen clear: a black bitmap of the whole screen, shown on both buffers.
static void clearScreen()
{
    const std::vector<uint8_t> black(static_cast<size_t>(screenWidth) * screenHeight * (depth / 8), 0);
    void* bitmap = presentMakeBitmap(screenWidth, screenHeight, depth, black.data());
    presentUpload(bitmap,
                  frameRecord(black.data(), screenWidth, screenHeight, depth, static_cast<int32_t>(black.size())));
    for (int i = 0; i < kClearFlips; i++) {
        presentBlit(bitmap, 0, 0, screenWidth, screenHeight);
        presentFlip();
    }
    presentFreeBitmap(bitmap);
}

static bool makeCapture()
{
    BITMAPINFO format = topDownFormat(screenWidth, screenHeight, 32);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    captureContext = CreateCompatibleDC(nullptr);
    if (!section || !captureContext) {
        return false;
    }
    SelectObject(captureContext, section);
    capturePixels = static_cast<uint32_t*>(bits);
    return true;
}

// The bits of a pixel in the frame's format that the screen must show as they are. The device may keep
// 16-bit pixels as 5-5-5 (Wine's does), so green's lowest bit is not compared.
static uint32_t comparedBits()
{
    return depth == 16 ? 0xFFDFu : 0xFFFFFFu;
}

// A pixel read back as 8-8-8, in the frame's format and its compared bits only.
static uint32_t comparable(uint32_t pixel)
{
    return frameValue(pixel, depth) & comparedBits();
}

// Copies the whole of source, a context of the screen's size, into the capture.
static bool capture(HDC source)
{
    const bool copied = source && BitBlt(captureContext, 0, 0, screenWidth, screenHeight, source, 0, 0, SRCCOPY);
    GdiFlush();
    return copied;
}

// Compares the capture with frame inside the area (all black for none) and black outside; prints the
// first wrong pixel and how many there are. True when every pixel is right.
static bool captureShows(const Frame* frame, const char* when)
{
    const int digits = depth == 16 ? 4 : 6;
    long wrong = 0;
    for (int y = 0; y < screenHeight; y++) {
        for (int x = 0; x < screenWidth; x++) {
            const bool inside = x >= areaLeft && x < areaLeft + areaWidth && y >= areaTop && y < areaTop + areaHeight;
            const uint32_t wanted =
                inside && frame
                    ? frame->pixels[static_cast<size_t>(y - areaTop) * areaWidth + (x - areaLeft)] & comparedBits()
                    : 0;
            const uint32_t seen = comparable(capturePixels[static_cast<size_t>(y) * screenWidth + x]);
            if (seen != wanted && wrong++ == 0) {
                std::printf("FAIL %s: pixel %d, %d is %0*lx, wanted %0*lx", when, x, y, digits,
                            static_cast<unsigned long>(seen), digits, static_cast<unsigned long>(wanted));
            }
        }
    }
    if (wrong) {
        std::printf(" (%ld pixels wrong)\n", wrong);
    }
    return wrong == 0;
}

// Reads the whole screen back and compares it with frame in the area and black around it.
static bool screenShows(const Frame* frame, const char* when)
{
    HDC screen = GetDC(nullptr);
    const bool read = capture(screen);
    if (screen) {
        ReleaseDC(nullptr, screen);
    }
    if (!read) {
        std::printf("FAIL %s: the screen cannot be read back\n", when);
        return false;
    }
    return captureShows(frame, when);
}

// Reads the chain's back buffer and compares it the same way. The script catches a showing that
// leaves a buffer stale only where a flip swaps the two buffers, which this checks of the system.
static bool backBufferShows(const Frame* frame, const char* when)
{
    HDC surfaceContext = nullptr;
    if (!backBuffer || backBuffer->GetDC(&surfaceContext) != DD_OK) {
        std::printf("FAIL %s: the back buffer cannot be read back\n", when);
        return false;
    }
    const bool read = capture(surfaceContext);
    backBuffer->ReleaseDC(surfaceContext);
    if (!read) {
        std::printf("FAIL %s: the back buffer cannot be read back\n", when);
        return false;
    }
    return captureShows(frame, when);
}

int main(int argc, char** argv)
{
    const char* mode = argc == 7 ? argv[6] : "";
    if ((argc != 6 && argc != 7)
        || (argc == 7 && std::strcmp(mode, "lossflip") != 0 && std::strcmp(mode, "lost") != 0
            && std::strcmp(mode, "refuseflip") != 0 && std::strcmp(mode, "refused") != 0)) {
        std::fprintf(
            stderr,
            "usage: showprobe WIDTH HEIGHT BITS AREA_WIDTH AREA_HEIGHT [lossflip | lost | refuseflip | refused]\n");
        return 2;
    }
    screenWidth = std::atoi(argv[1]);
    screenHeight = std::atoi(argv[2]);
    depth = std::atoi(argv[3]);
    areaWidth = std::atoi(argv[4]);
    areaHeight = std::atoi(argv[5]);
    // The script's spans need an area at least 64 pixels wide and four bands high.
    if (screenWidth <= 0 || screenWidth > 4096 || screenHeight <= 0 || screenHeight > 4096
        || (depth != 16 && depth != 32) || areaWidth < 64 || areaWidth > screenWidth || areaHeight < 4 * kBandRows
        || areaHeight > screenHeight) {
        std::fprintf(stderr, "showprobe: bad case %s %s %s %s %s\n", argv[1], argv[2], argv[3], argv[4], argv[5]);
        return 2;
    }
    areaLeft = (screenWidth - areaWidth) / 2;
    areaTop = (screenHeight - areaHeight) / 2;
    Script made = frameScript();
    std::vector<Frame>& script = made.frames;
    if (std::strcmp(mode, "lossflip") == 0 || std::strcmp(mode, "refuseflip") == 0) {
        const size_t frame = mode[0] == 'l' ? made.steadyAt : made.narrowAfterWide;
        std::printf("%ld\n", kClearFlips + 1 + static_cast<long>(frame));
        return 0;
    }
    // The flip that finds the chain lost restores it and fills both buffers black; a refused flip
    // leaves the frame before on the screen and the new one in the back buffer. Either way that frame
    // is not shown, and the next one must be shown exactly again.
    const bool lost = std::strcmp(mode, "lost") == 0;
    const bool refused = std::strcmp(mode, "refused") == 0;
    const size_t skipped = lost ? made.steadyAt : refused ? made.narrowAfterWide : script.size();

    char name[64];
    std::snprintf(name, sizeof name, "%dx%dx%d area %dx%d", screenWidth, screenHeight, depth, areaWidth, areaHeight);
    HWND window = openProbeScreen(kWindowClass, screenWidth, screenHeight, depth);
    if (!window) {
        return 1;
    }
    if (GetSystemMetrics(SM_CXSCREEN) != screenWidth || GetSystemMetrics(SM_CYSCREEN) != screenHeight) {
        std::printf("FAIL %s: the screen is %dx%d\n", name, GetSystemMetrics(SM_CXSCREEN),
                    GetSystemMetrics(SM_CYSCREEN));
        closeFullScreen();
        return 1;
    }
    if (!makeCapture()) {
        std::printf("FAIL %s: no bitmap to read the screen into\n", name);
        closeFullScreen();
        return 1;
    }
    // As the render loop: the area's bitmap from a zeroed frame, then the screen clear, then the frames.
    const std::vector<uint8_t> zeros(static_cast<size_t>(areaWidth) * areaHeight * (depth / 8), 0);
    void* bitmap = presentMakeBitmap(areaWidth, areaHeight, depth, zeros.data());
    if (!bitmap) {
        std::printf("FAIL %s: no bitmap\n", name);
        closeFullScreen();
        return 1;
    }
    clearScreen();
    pumpMessages();
    char when[160];
    std::snprintf(when, sizeof when, "%s after the clear", name);
    bool passed = screenShows(nullptr, when);
    for (size_t i = 0; i < script.size(); i++) {
        if (script[i].figure >= 0) {
            drawEngineFrame(script[i]);
            presentUpload(bitmap, frameRecord(engineFrame.data(), areaWidth, areaHeight, depth,
                                              static_cast<int32_t>(engineFrame.size())));
        } else {
            const std::vector<uint8_t> bytes = scriptBytes(script[i]);
            presentUpload(bitmap,
                          frameRecord(bytes.data(), areaWidth, areaHeight, depth, static_cast<int32_t>(bytes.size())));
        }
        presentBlit(bitmap, areaLeft, areaTop, areaWidth, areaHeight);
        presentFlip();
        pumpMessages();
        std::snprintf(when, sizeof when, "%s frame %zu (%s)", name, i, script[i].name.c_str());
        if (i != skipped) {
            passed = screenShows(&script[i], when) && passed;
        }
        if (i == made.narrowAfterWide && skipped == script.size()) {
            std::snprintf(when, sizeof when, "%s back buffer after frame %zu (%s)", name, i, script[i].name.c_str());
            passed = backBufferShows(&script[i - 1], when) && passed;
        }
    }
    presentFreeBitmap(bitmap);
    closeFullScreen();
    DestroyWindow(window);
    if (passed) {
        std::printf("ok %s: %zu frames exact%s\n", name, script.size() - (skipped < script.size() ? 1 : 0),
                    lost      ? ", all but the one that found the chain lost"
                    : refused ? ", all but the one whose flip failed"
                              : "; a flip leaves the frame before last behind");
    }
    return passed ? 0 : 1;
}
