// taluvex-render: draws single frames, or runs the real render loop headless, into PNG or raw files.
// Every output file is written beside its final name and renamed into place once complete.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "display/video.h"
#include "engine/clock_null.h"
#include "engine/plot.h"
#include "engine/present_null.h"
#include "engine/render.h"
#include "settings/settings.h"
#include "tools/pngfile.h"
#include "tools/terminal.h"

// Output format of a frame file.
enum ImageFormat {
    ImagePng,
    ImageRaw,
};

// The animation being written by the hooks of the headless backend.
static int64_t animationStart;      // simulated calendar time of the first frame
static int64_t animationFps;        // frames per simulated second
static int64_t animationFrames;     // frames to run
static int64_t framesUploaded;      // frames the loop has handed over so far
static bool screenCleared;          // the loop's first upload, the black screen, has passed
static std::vector<bool> framesWanted; // which frames to write; empty means all
static const char* animationDir;    // where the frames go
static ImageFormat animationFormat; // how they are written
static bool animationWide;          // 32-bit pixels rather than 16-bit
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
    "  --set Name=Value      a stored setting: LifeTimeOneFig, CountStepMorphing, Zoom,\n"
    "                        Quality, Brightness, CountNotReplay, IntensityDeformation,\n"
    "                        PriorityThread, Res, on3D, onColor\n"
    "  --format png|raw      frame file format (default png)\n"
    "  DIR receives frame-000000.png, frame-000001.png, ...\n"
    "\n"
    "A .raw file holds the frame's pixels row by row from the top, little-endian,\n"
    "4 bytes a pixel (0x00RRGGBB) at depth 32 or 2 bytes (5-6-5) at depth 16.\n";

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

static bool endsWith(const char* text, const char* suffix)
{
    const size_t length = std::strlen(text);
    const size_t suffixLength = std::strlen(suffix);
    if (length < suffixLength)
        return false;
    for (size_t i = 0; i < suffixLength; i++) {
        char c = text[length - suffixLength + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

static void widen16(uint16_t pixel, uint8_t* rgb)
{
    const int red = pixel >> 11, green = (pixel >> 5) & 63, blue = pixel & 31;
    rgb[0] = static_cast<uint8_t>((red << 3) | (red >> 2));
    rgb[1] = static_cast<uint8_t>((green << 2) | (green >> 4));
    rgb[2] = static_cast<uint8_t>((blue << 3) | (blue >> 2));
}

static bool writeRaw(const char* path, const void* pixels, int width, int height, bool wide)
{
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    const size_t count = static_cast<size_t>(width) * height;
    const int elementBytes = wide ? 4 : 2;
    uint8_t chunk[4096];
    size_t used = 0;
    bool written = true;
    for (size_t i = 0; i < count && written; i++) {
        uint32_t element = wide ? static_cast<const uint32_t*>(pixels)[i] : static_cast<const uint16_t*>(pixels)[i];
        for (int b = 0; b < elementBytes; b++, element >>= 8)
            chunk[used++] = static_cast<uint8_t>(element & 0xFFu);
        if (used == sizeof(chunk) || i + 1 == count) {
            written = std::fwrite(chunk, 1, used, file) == used;
            used = 0;
        }
    }
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

static bool writePng(const char* path, const void* pixels, int width, int height, bool wide)
{
    const size_t count = static_cast<size_t>(width) * height;
    uint8_t* rgb = static_cast<uint8_t*>(std::malloc(count * 3));
    if (!rgb)
        return false;
    for (size_t i = 0; i < count; i++) {
        if (wide) {
            const uint32_t pixel = static_cast<const uint32_t*>(pixels)[i];
            rgb[i * 3] = static_cast<uint8_t>(pixel >> 16);
            rgb[i * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
            rgb[i * 3 + 2] = static_cast<uint8_t>(pixel);
        } else {
            widen16(static_cast<const uint16_t*>(pixels)[i], rgb + i * 3);
        }
    }
    const bool written = writePngFile(path, width, height, rgb);
    std::free(rgb);
    return written;
}

// Writes the frame under a temporary name and renames it into place, so that a failure never
// leaves a partial file at the path.
static bool writeFrame(const char* path, ImageFormat format, const void* pixels, int width, int height, bool wide)
{
    char partial[4096];
    if (std::snprintf(partial, sizeof(partial), "%s.partial", path) >= static_cast<int>(sizeof(partial)))
        return false;
    const bool written = format == ImageRaw ? writeRaw(partial, pixels, width, height, wide)
                                            : writePng(partial, pixels, width, height, wide);
    std::error_code error;
    if (written)
        std::filesystem::rename(partial, path, error);
    if (!written || error) {
        std::remove(partial);
        return false;
    }
    return true;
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
    const bool raw = endsWith(out, ".raw");
    if (!raw && !endsWith(out, ".png"))
        return fail("--out must name a .png or .raw file, not '%s'", out);
    if (!raw && !pngAvailable())
        return fail("this build writes .raw files only");

    saverSettings.quality.value = static_cast<int16_t>(quality);
    saverSettings.brightness.value = static_cast<int16_t>(brightness);
    saverSettings.on3D = lighting ? 1 : 0;
    colourSigns = {signs[0], signs[1], signs[2]};
    drawArea = {static_cast<int16_t>(width), static_cast<int16_t>(height), width * height};
    const bool wide = depth == 32;
    void* pixels = std::calloc(static_cast<size_t>(drawArea.pixelCount), wide ? 4 : 2);
    if (!pixels || !plotReserve(plotPointCount())) {
        std::free(pixels);
        std::fputs("taluvex-render: not enough memory for that frame\n", stderr);
        return 1;
    }
    const IfsFigure& shape = kFigureCatalogue[figure];
    measureBounds(shape);
    if (wide) {
        FrameBuffer32 buffer = {static_cast<uint32_t*>(pixels)};
        plotFigure32(shape, buffer);
    } else {
        FrameBuffer16 buffer = {static_cast<uint16_t*>(pixels)};
        plotFigure16(shape, buffer);
    }
    const bool written = writeFrame(out, raw ? ImageRaw : ImagePng, pixels, width, height, wide);
    std::free(pixels);
    plotRelease();
    if (!written) {
        std::fprintf(stderr, "taluvex-render: cannot write '%s'\n", out);
        return 1;
    }
    return 0;
}

// The simulated clock: the start time plus one second for every fps frames already shown; the
// screen clear of the set-up makes the first two flips, which show no frame.
static int64_t animationClock()
{
    const int64_t shown = nullPresentFlips > 2 ? nullPresentFlips - 2 : 0;
    return animationStart + shown / animationFps;
}

static void animationFlip()
{
    if (nullPresentFlips - 2 >= animationFrames)
        keepRunning.store(false, std::memory_order_relaxed);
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
    const char* suffix = animationFormat == ImageRaw ? "raw" : "png";
    if (std::snprintf(path, sizeof(path), "%s/frame-%06lld.%s", animationDir, static_cast<long long>(frame), suffix)
            >= static_cast<int>(sizeof(path))
        || !writeFrame(path, animationFormat, pixels, drawArea.width, drawArea.height, animationWide)) {
        std::fprintf(stderr, "%staluvex-render: cannot write '%s'\n", showProgress ? "\n" : "", path);
        animationFailed = true;
        keepRunning.store(false, std::memory_order_relaxed);
    }
}

// Stores one --set Name=Value the way the settings loader stores a registry value.
static bool applySetting(const char* assignment)
{
    struct Named {
        const char* name;
        int16_t* field;
        bool flag;
    };
    const Named names[] = {
        {"LifeTimeOneFig", &saverSettings.lifeTimeOneFig.value, false},
        {"CountStepMorphing", &saverSettings.countStepMorphing.value, false},
        {"Zoom", &saverSettings.zoom.value, false},
        {"Quality", &saverSettings.quality.value, false},
        {"Brightness", &saverSettings.brightness.value, false},
        {"CountNotReplay", &saverSettings.countNotReplay.value, false},
        {"IntensityDeformation", &saverSettings.intensityDeformation.value, false},
        {"PriorityThread", &saverSettings.priorityThread, false},
        {"Res", &saverSettings.res, false},
        {"on3D", nullptr, true},
        {"onColor", nullptr, true},
    };
    const char* equals = std::strchr(assignment, '=');
    if (!equals)
        return false;
    const size_t nameLength = static_cast<size_t>(equals - assignment);
    int64_t value;
    if (!parseInteger(equals + 1, INT16_MIN, INT16_MAX, value))
        return false;
    for (const Named& named : names) {
        if (std::strlen(named.name) != nameLength || std::strncmp(named.name, assignment, nameLength))
            continue;
        if (named.field)
            *named.field = static_cast<int16_t>(value);
        else if (!std::strcmp(named.name, "on3D"))
            saverSettings.on3D = value != 0;
        else
            saverSettings.onColor = value != 0;
        return true;
    }
    return false;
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
    ImageFormat format = ImagePng;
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
            format = std::strcmp(value, "raw") ? ImagePng : ImageRaw;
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
    if (format == ImagePng && !pngAvailable())
        return fail("this build writes raw frames only (--format raw)");
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error || !std::filesystem::is_directory(out, error))
        return fail("cannot make the folder '%s'", out);

    animationStart = start;
    animationFps = fps;
    animationFrames = frames;
    animationDir = out;
    animationFormat = format;
    animationWide = depth == 32;
    showProgress = frames >= 100 && errorIsTerminal();
    videoMode = {static_cast<int16_t>(width), static_cast<int16_t>(height), static_cast<int16_t>(depth)};
    nullClockSource = animationClock;
    nullPresentOnUpload = animationUpload;
    nullPresentOnFlip = animationFlip;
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
    if (argc < 2)
        return fail("needs a command: frame or animate (see --help)");
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    for (int i = 2; i < argc; i++) {
        if (!std::strcmp(argv[i], "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (!std::strcmp(argv[1], "frame"))
        return renderFrame(argc, argv);
    if (!std::strcmp(argv[1], "animate"))
        return renderAnimation(argc, argv);
    return fail("unknown command '%s': use frame or animate (see --help)", argv[1]);
}
