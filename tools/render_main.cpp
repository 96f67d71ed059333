// taluvex-render: the command line that draws single frames, or runs the real render loop headless,
// into frame files.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "display/present_null.h"
#include "display/video.h"
#include "engine/clock.h"
#include "engine/plot.h"
#include "engine/render.h"
#include "settings/settings.h"
#include "tools/framefile.h"
#include "tools/scratch.h"
#include "tools/terminal.h"

// The animation being written by the upload hook of the headless backend.
static int64_t animationFrames;     // frames to run
static int64_t framesUploaded;      // frames the loop has handed over so far
static bool screenCleared;          // the loop's first upload, the black screen, has passed
static std::vector<bool> framesWanted; // which frames to write; empty means all
static const char* animationDir;    // where the frames go
static FrameFormat animationFormat; // how they are written
static int animationDepth;          // bits per pixel of the frames
static bool animationFailed;        // a frame could not be written
static bool showProgress;           // a progress line goes to the terminal

static const char kUsage[] =
    "usage: taluvex-render frame --figure N [options] --out FILE.png|FILE.raw\n"
    "       taluvex-render animate --screen WxH --frames N --start-time T --fps F [options] --out DIR\n"
    "\n"
    "frame: one frame of built-in figure N (0..25), drawn as the saver draws it.\n"
    "  --size WxH            drawing area, 2..8192 each (default 640x480)\n"
    "  --depth 32|16         pixel size in bits (default 32)\n"
    "  --quality Q           points per pass in units of 200 (default 40)\n"
    "  --brightness B        intensity base (default 250)\n"
    "  --lighting on|off     shade points by their place (default on)\n"
    "  --colours F,S,T       colour factors, each -1, 0 or 1 (default 1,1,1)\n"
    "\n"
    "animate: the saver's render loop on a simulated screen, frame after frame.\n"
    "  --screen WxH          screen mode size, 2..8192 each\n"
    "  --depth 32|16         screen depth in bits (default 32)\n"
    "  --frames N            frames to run, 1..10000000\n"
    "  --start-time T        calendar time in seconds at the first frame\n"
    "  --fps F               frames per simulated second, 1..1000000\n"
    "  --frame-list I,J,...  write only these frames (counted from 0)\n"
    "  --set Name=Value      a stored setting, by the name it is stored under (see below)\n"
    "  --format png|raw      frame file format (default png)\n"
    "  DIR receives frame-000000.png, frame-000001.png, ...\n"
    "\n"
    "A .raw file holds the frame's pixels row by row from the top, little-endian,\n"
    "4 bytes a pixel (0x00RRGGBB) at depth 32 or 2 bytes (5-6-5) at depth 16.\n"
    "\n"
    "The stored settings --set takes:";

// The usage, with the names of the stored settings from their table.
static void printUsage()
{
    std::fputs(kUsage, stdout);
    for (const SettingField& field : kSettingFields)
        std::printf(" %s", field.name);
    std::fputs("\n", stdout);
}

static int fail(const char* format, ...)
{
    std::fputs("taluvex-render: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputs("\n", stderr);
    return 2;
}

static bool parseInteger(const char* text, int64_t minimum, int64_t maximum, int64_t& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

// What a failed frame file is said to have met.
static const char* writeFailure(WriteResult result)
{
    return result == WriteNoMemory ? "not enough memory to write" : "cannot write";
}

static bool parseSize(const char* text, int& width, int& height)
{
    const char* cross = text ? std::strchr(text, 'x') : nullptr;
    if (!cross || cross - text > 15)
        return false;
    char first[16];
    std::memcpy(first, text, static_cast<size_t>(cross - text));
    first[cross - text] = '\0';
    int64_t w, h;
    if (!parseInteger(first, 2, 8192, w) || !parseInteger(cross + 1, 2, 8192, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

static bool parseDepth(const char* text, int64_t& depth)
{
    return parseInteger(text, 16, 32, depth) && (depth == 16 || depth == 32);
}

static int renderFrame(int argc, char** argv)
{
    int64_t figure = -1, quality = 40, brightness = 250, depth = 32;
    int width = 640, height = 480;
    bool lighting = true;
    int16_t signs[3] = {1, 1, 1};
    const char* out = nullptr;
    if ((argc - 2) % 2 != 0)
        return fail("%s needs a value", argv[argc - 1]);
    for (int i = 2; i + 1 < argc; i += 2) {
        const char* option = argv[i];
        const char* value = argv[i + 1];
        if (!std::strcmp(option, "--figure")) {
            if (!parseInteger(value, 0, kFigureCount - 1, figure))
                return fail("--figure takes a figure number 0..25, not '%s'", value);
        } else if (!std::strcmp(option, "--size")) {
            if (!parseSize(value, width, height))
                return fail("--size takes WxH with each side 2..8192, not '%s'", value);
        } else if (!std::strcmp(option, "--depth")) {
            if (!parseDepth(value, depth))
                return fail("--depth takes 32 or 16, not '%s'", value);
        } else if (!std::strcmp(option, "--quality")) {
            if (!parseInteger(value, INT16_MIN, INT16_MAX, quality))
                return fail("--quality takes a whole number -32768..32767, not '%s'", value);
        } else if (!std::strcmp(option, "--brightness")) {
            if (!parseInteger(value, INT16_MIN, INT16_MAX, brightness))
                return fail("--brightness takes a whole number -32768..32767, not '%s'", value);
        } else if (!std::strcmp(option, "--lighting")) {
            if (std::strcmp(value, "on") && std::strcmp(value, "off"))
                return fail("--lighting takes on or off, not '%s'", value);
            lighting = !std::strcmp(value, "on");
        } else if (!std::strcmp(option, "--colours")) {
            int64_t parsed[3];
            char copy[64];
            if (std::snprintf(copy, sizeof(copy), "%s", value) >= static_cast<int>(sizeof(copy)))
                return fail("--colours takes F,S,T with each -1, 0 or 1, not '%s'", value);
            char* second = std::strchr(copy, ',');
            char* third = second ? std::strchr(second + 1, ',') : nullptr;
            if (!third)
                return fail("--colours takes F,S,T with each -1, 0 or 1, not '%s'", value);
            *second++ = '\0';
            *third++ = '\0';
            if (!parseInteger(copy, -1, 1, parsed[0]) || !parseInteger(second, -1, 1, parsed[1])
                || !parseInteger(third, -1, 1, parsed[2]))
                return fail("--colours takes F,S,T with each -1, 0 or 1, not '%s'", value);
            for (int k = 0; k < 3; k++)
                signs[k] = static_cast<int16_t>(parsed[k]);
        } else if (!std::strcmp(option, "--out")) {
            out = value;
        } else {
            return fail("frame: unknown option '%s' (see --help)", option);
        }
    }
    if (figure < 0)
        return fail("frame needs --figure N");
    if (!out)
        return fail("frame needs --out FILE");
    FrameFormat format;
    if (!frameFormatOf(out, format))
        return fail("--out must name a .png or .raw file, not '%s'", out);

    saverSettings.quality.value = static_cast<int16_t>(quality);
    saverSettings.brightness.value = static_cast<int16_t>(brightness);
    saverSettings.on3D = lighting ? 1 : 0;
    colourSigns = {signs[0], signs[1], signs[2]};
    drawArea = {static_cast<int16_t>(width), static_cast<int16_t>(height), width * height};
    const bool depth32 = depth == 32;
    void* pixels = std::calloc(static_cast<size_t>(drawArea.pixelCount), depth32 ? 4 : 2);
    if (!pixels || !plotReserve(plotPointCount())) {
        std::free(pixels);
        std::fputs("taluvex-render: not enough memory for that frame\n", stderr);
        return 1;
    }
    const IfsFigure& shape = kFigureCatalogue[figure];
    measureBounds(shape);
    if (depth32) {
        FrameBuffer32 buffer = {static_cast<uint32_t*>(pixels)};
        plotFigure32(shape, buffer);
    } else {
        FrameBuffer16 buffer = {static_cast<uint16_t*>(pixels)};
        plotFigure16(shape, buffer);
    }
    const WriteResult written = writeFrameFile(out, format, pixels, width, height, static_cast<int>(depth));
    std::free(pixels);
    plotRelease();
    if (written != WriteDone) {
        std::fprintf(stderr, "taluvex-render: %s '%s'\n", writeFailure(written), out);
        return 1;
    }
    return 0;
}

static void animationUpload(const void* pixels, int32_t)
{
    if (!screenCleared) {
        screenCleared = true;
        return;
    }
    const int64_t frame = framesUploaded++;
    if (showProgress && (frame % 10 == 0 || frame + 1 == animationFrames))
        std::fprintf(stderr, "\rtaluvex-render: frame %lld of %lld", static_cast<long long>(frame + 1),
                     static_cast<long long>(animationFrames));
    if (animationFailed || (!framesWanted.empty() && !framesWanted[static_cast<size_t>(frame)]))
        return;
    char path[4096];
    const char* suffix = animationFormat == FrameRaw ? "raw" : "png";
    WriteResult written = WriteFailed;
    if (std::snprintf(path, sizeof(path), "%s/frame-%06lld.%s", animationDir, static_cast<long long>(frame), suffix)
            >= static_cast<int>(sizeof(path))
        || (written = writeFrameFile(path, animationFormat, pixels, drawArea.width, drawArea.height, animationDepth))
               != WriteDone) {
        std::fprintf(stderr, "%staluvex-render: %s '%s'\n", showProgress ? "\n" : "", writeFailure(written), path);
        animationFailed = true;
        keepRunning.store(false, std::memory_order_relaxed);
    }
}

// Stores one --set Name=Value the way the settings loader stores a registry value.
static bool applySetting(const char* assignment)
{
    const char* equals = std::strchr(assignment, '=');
    char name[32];
    const size_t nameLength = equals ? static_cast<size_t>(equals - assignment) : 0;
    int64_t value;
    if (!equals || nameLength >= sizeof(name) || !parseInteger(equals + 1, INT16_MIN, INT16_MAX, value))
        return false;
    std::memcpy(name, assignment, nameLength);
    name[nameLength] = '\0';
    const SettingField* field = findSetting(name);
    if (!field)
        return false;
    setSettingNumber(saverSettings, *field, static_cast<int32_t>(value));
    return true;
}

static bool parseFrameList(const char* text, int64_t frames)
{
    framesWanted.assign(static_cast<size_t>(frames), false);
    const char* cursor = text;
    while (true) {
        const char* comma = std::strchr(cursor, ',');
        const size_t length = comma ? static_cast<size_t>(comma - cursor) : std::strlen(cursor);
        char item[32];
        if (length == 0 || length >= sizeof(item))
            return false;
        std::memcpy(item, cursor, length);
        item[length] = '\0';
        int64_t frame;
        if (!parseInteger(item, 0, frames - 1, frame))
            return false;
        framesWanted[static_cast<size_t>(frame)] = true;
        if (!comma)
            return true;
        cursor = comma + 1;
    }
}

static int renderAnimation(int argc, char** argv)
{
    int width = 0, height = 0;
    int64_t depth = 32, frames = 0, start = 0, fps = 0;
    bool haveStart = false;
    const char* frameList = nullptr;
    const char* out = nullptr;
    FrameFormat format = FramePng;
    if ((argc - 2) % 2 != 0)
        return fail("%s needs a value", argv[argc - 1]);
    for (int i = 2; i + 1 < argc; i += 2) {
        const char* option = argv[i];
        const char* value = argv[i + 1];
        if (!std::strcmp(option, "--screen")) {
            if (!parseSize(value, width, height))
                return fail("--screen takes WxH with each side 2..8192, not '%s'", value);
        } else if (!std::strcmp(option, "--depth")) {
            if (!parseDepth(value, depth))
                return fail("--depth takes 32 or 16, not '%s'", value);
        } else if (!std::strcmp(option, "--frames")) {
            if (!parseInteger(value, 1, 10000000, frames))
                return fail("--frames takes a count 1..10000000, not '%s'", value);
        } else if (!std::strcmp(option, "--start-time")) {
            if (!parseInteger(value, 0, INT64_C(1) << 40, start))
                return fail("--start-time takes seconds since 1970, not '%s'", value);
            haveStart = true;
        } else if (!std::strcmp(option, "--fps")) {
            if (!parseInteger(value, 1, 1000000, fps))
                return fail("--fps takes a rate 1..1000000, not '%s'", value);
        } else if (!std::strcmp(option, "--frame-list")) {
            frameList = value;
        } else if (!std::strcmp(option, "--set")) {
            if (!applySetting(value))
                return fail("--set takes Name=Value with a setting's name and a whole number, not '%s'", value);
        } else if (!std::strcmp(option, "--format")) {
            if (std::strcmp(value, "png") && std::strcmp(value, "raw"))
                return fail("--format takes png or raw, not '%s'", value);
            format = std::strcmp(value, "raw") ? FramePng : FrameRaw;
        } else if (!std::strcmp(option, "--out")) {
            out = value;
        } else {
            return fail("animate: unknown option '%s' (see --help)", option);
        }
    }
    if (width == 0)
        return fail("animate needs --screen WxH");
    if (frames == 0)
        return fail("animate needs --frames N");
    if (!haveStart)
        return fail("animate needs --start-time T");
    if (fps == 0)
        return fail("animate needs --fps F");
    if (!out)
        return fail("animate needs --out DIR");
    if (frameList && !parseFrameList(frameList, frames))
        return fail("--frame-list takes frame numbers 0..%lld separated by commas, not '%s'",
                    static_cast<long long>(frames - 1), frameList);
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error || !std::filesystem::is_directory(out, error))
        return fail("cannot make the folder '%s'", out);

    animationFrames = frames;
    animationDir = out;
    animationFormat = format;
    animationDepth = static_cast<int>(depth);
    showProgress = frames >= 100 && errorIsTerminal();
    videoMode = {static_cast<int16_t>(width), static_cast<int16_t>(height), static_cast<int16_t>(depth)};
    simulatedStart = start;
    simulatedRate = fps;
    frameLimit = frames;
    nullPresentOnUpload = animationUpload;
    renderThreadMain(nullptr);
    if (showProgress)
        std::fputs("\n", stderr);
    if (animationFailed)
        return 1;
    if (framesUploaded < frames) {
        std::fputs("taluvex-render: not enough memory for that screen\n", stderr);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    scratchRemoveOnInterrupt();
    if (argc < 2)
        return fail("needs a command: frame or animate (see --help)");
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        printUsage();
        return 0;
    }
    for (int i = 2; i < argc; i++) {
        if (!std::strcmp(argv[i], "--help")) {
            printUsage();
            return 0;
        }
    }
    if (!std::strcmp(argv[1], "frame"))
        return renderFrame(argc, argv);
    if (!std::strcmp(argv[1], "animate"))
        return renderAnimation(argc, argv);
    return fail("unknown command '%s': use frame or animate (see --help)", argv[1]);
}
