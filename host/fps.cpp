// Owns the frame-rate overlay's readings and its font. A reading covers at least a second of
// flips: the frames the render loop counted in it over its length, and the load, the share of it
// not spent in the pacing wait between frames (drawing, copying and waiting for the display to take
// a frame all count as work).
#include "host/fps.h"

#include <cstdio>
#include <cstring>

// The period being measured.
static int64_t periodStart = -1; // monotonic microseconds of its first flip; -1 before any
static int64_t periodFrames = 0; // the render loop's count at that flip
static int64_t periodWaited = 0; // microseconds waited since

char fpsText[kFpsLines][kFpsColumns + 1]; // the lines shown

const char kFpsCharacters[] = " 0123456789.:%-FPSLoad";

// One row of five dots a byte, the leftmost dot the highest bit, in the order of kFpsCharacters.
static const uint8_t kGlyphs[][kFpsGlyphHeight] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // blank
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, // .
    {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, // :
    {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}, // %
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}, // -
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, // F
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, // P
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, // S
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, // L
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}, // o
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}, // a
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}, // d
};
static_assert(sizeof kGlyphs / sizeof kGlyphs[0] == sizeof kFpsCharacters - 1, "a glyph for every character");

// Writes both lines, blank-padded, and says whether they differ from what was shown.
static bool setLines(const char* first, const char* second)
{
    char lines[kFpsLines][kFpsColumns + 1];
    std::snprintf(lines[0], sizeof lines[0], "%-*.*s", kFpsColumns, kFpsColumns, first);
    std::snprintf(lines[1], sizeof lines[1], "%-*.*s", kFpsColumns, kFpsColumns, second);
    const bool changed = std::memcmp(lines, fpsText, sizeof lines) != 0;
    std::memcpy(fpsText, lines, sizeof lines);
    return changed;
}

void fpsStart()
{
    periodStart = -1;
    periodFrames = 0;
    periodWaited = 0;
    setLines("FPS: -", "Load: -");
}

bool fpsNoteFlip(int64_t now, int64_t frames, int64_t waited)
{
    // A count that went back is a render loop set up again: a new period starts with it.
    if (periodStart < 0 || frames < periodFrames || now < periodStart) {
        periodStart = now;
        periodFrames = frames;
        periodWaited = 0;
        return false;
    }
    periodWaited += waited > 0 ? waited : 0;
    const int64_t length = now - periodStart;
    if (length < kFpsPeriod)
        return false;
    double rate = static_cast<double>(frames - periodFrames) * 1e6 / static_cast<double>(length);
    double load = 100.0 * (1.0 - static_cast<double>(periodWaited) / static_cast<double>(length));
    rate = rate < 99999.9 ? rate : 99999.9;
    load = load < 0.0 ? 0.0 : load;
    periodStart = now;
    periodFrames = frames;
    periodWaited = 0;
    char first[32], second[32];
    std::snprintf(first, sizeof first, "FPS: %.1f", rate);
    std::snprintf(second, sizeof second, "Load: %.1f%%", load);
    return setLines(first, second);
}

// The text is drawn as the frames are, for the smaller screen of the pixel size, so that it reads as
// large at 4K as at 1080p.
int fpsScale(int frameHeight, int pixelSize)
{
    return (frameHeight >= 480 ? 2 : 1) * (pixelSize > 1 ? pixelSize : 1);
}

int fpsBoxWidth()
{
    return 2 * kFpsPadding + kFpsColumns * kFpsCellWidth - (kFpsCellWidth - kFpsGlyphWidth);
}

int fpsBoxHeight()
{
    return 2 * kFpsPadding + kFpsLines * kFpsCellHeight - (kFpsCellHeight - kFpsGlyphHeight);
}

bool fpsGlyphDot(char character, int column, int row)
{
    const char* found = character ? std::strchr(kFpsCharacters, character) : nullptr;
    if (!found || column < 0 || column >= kFpsGlyphWidth || row < 0 || row >= kFpsGlyphHeight)
        return false;
    return kGlyphs[found - kFpsCharacters][row] >> (kFpsGlyphWidth - 1 - column) & 1;
}

bool fpsBoxDot(int x, int y)
{
    const int left = x - kFpsPadding, top = y - kFpsPadding;
    if (left < 0 || top < 0 || x >= fpsBoxWidth() || y >= fpsBoxHeight())
        return false;
    const int line = top / kFpsCellHeight, column = left / kFpsCellWidth;
    if (line >= kFpsLines || column >= kFpsColumns)
        return false;
    return fpsGlyphDot(fpsText[line][column], left % kFpsCellWidth, top % kFpsCellHeight);
}
