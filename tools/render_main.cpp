// taluvex-render: the command line that draws single frames, or runs the real render loop headless,
// into frame files.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "display/present_null.h"
#include "display/video.h"
#include "engine/plot.h"
#include "engine/ranges.h"
#include "engine/render.h"
#include "host/options.h"
#include "resources/product.h"
#include "settings/pixelsize.h"
#include "settings/settings.h"
#include "tools/framefile.h"
#include "tools/scratch.h"
#include "tools/screenframe.h"
#include "tools/terminal.h"
#include "tools/videostream.h"

// The animation being written by the upload hook of the headless backend.
static int64_t animationFrames;        // frames to run
// Leaves out the clearing upload but counts frames the list skips, so it serves as the frame
// number in animationUpload and tells renderAnimation afterwards whether the run was complete.
static int64_t framesUploaded;         // frames the loop has handed over so far
static bool screenCleared;             // the loop's first upload, the black screen, has passed
static std::vector<bool> framesWanted; // which frames to write; empty means all
static const char* animationDir;       // where the frames go; null sends them to standard output
static FrameFormat animationFormat;    // how frame files are written
static StreamFormat streamFormat;      // how the stream on standard output is written
static bool streamBegun;               // the stream's header is out
static bool wholeScreens;              // frames are the whole screen, not the drawing area
static ShownScreen animationScreen;    // the screen asked for, the pixel size and the frames' smaller screen
static int animationDepth;             // bits per pixel of the frames
static int64_t animationRate;          // frames per simulated second, the stream's frame rate
// Also turns away the uploads that still come in after a failure, and makes the exit status 1.
static bool animationFailed;           // a frame could not be written
static bool showProgress;              // a progress line goes to the terminal

// The usage keeps one line of text a line; the formatter would align it after each range's number.
// clang-format off
static const char kUsage[] =
    "usage: taluvex-render frame --figure N [options] --out FILE.png|FILE.raw\n"
    "       taluvex-render animate --screen WxH --frames N [options] --out DIR|-\n"
    "       taluvex-render --help | --version\n"
    "Options take one or two dashes and their value as the next argument or after '='\n"
    "(--quality 300, --quality=300).\n"
    "\n"
    "frame: one frame of built-in figure N (0..25), drawn as the saver draws it.\n"
    "  --size WxH            drawing area, 2.." TALUVEX_TEXT(TALUVEX_LARGEST_SIDE) " each (default 640x480)\n"
    "  --depth 32|16         pixel size in bits (default 32)\n"
    "  --colours F,S,T       colour factors, each -1, 0 or 1 (default 1,1,1)\n"
    "  Of the settings below, --quality, --brightness and --on-3d shape a frame;\n"
    "  --lighting on|off is another spelling of --on-3d 1|0.\n"
    "\n"
    "animate: the saver's render loop on a simulated screen, frame after frame.\n"
    "  --screen WxH          screen mode size, 2.." TALUVEX_TEXT(TALUVEX_LARGEST_SIDE) " each\n"
    "  --depth 32|16         screen depth in bits (default 32)\n"
    "  --frames N            frames to run, 1.." TALUVEX_TEXT(TALUVEX_MOST_FRAMES) "\n"
    "  --start-time T        calendar time in seconds at the first frame (default: now)\n"
    "  --fps F               frames per simulated second, 1.." TALUVEX_TEXT(TALUVEX_MOST_RATE) " (default 60);\n"
    "                        a video of the frames runs at this rate\n"
    "  --frame-list I,J,...  write only these frames (counted from 0)\n"
    "  --pixel-size N        each frame pixel an N x N block, 1.." TALUVEX_TEXT(TALUVEX_LARGEST_PIXEL_SIZE)
    " (default 1): the loop draws\n"
    "                        for a screen of floor(W/N) x floor(H/N), and whole screens\n"
    "                        show its pixels as blocks, centred, as the saver shows them\n"
    "  --whole-screen        write whole screens, the drawing area centred on black\n"
    "  --format png|raw|y4m  frame format (default png into DIR, y4m on standard output)\n"
    "  --out DIR             DIR receives frame-000000.png, frame-000001.png, ...\n"
    "  --out -               the frames as one stream on standard output: y4m (YUV4MPEG2,\n"
    "                        4:4:4, BT.601 limited range) or raw (the .raw frames back to back)\n"
    "  taluvex-render animate --screen 1920x1080 --frames 600 --out - \\\n"
    "      | ffmpeg -i - -c:v libx264 -pix_fmt yuv420p clip.mp4\n"
    "\n"
    "A .raw file holds the frame's pixels row by row from the top, little-endian,\n"
    "4 bytes a pixel (0x00RRGGBB) at depth 32 or 2 bytes (5-6-5) at depth 16.\n"
    "\n"
    "Settings, in both commands (default; --set Name=Value takes the name in brackets,\n"
    "as the key file and the registry store it):\n";
// clang-format on

// The usage, with the stored settings from their table.
static void printUsage()
{
    // kUsage ends with the heading of the settings list. The lines under it are made from
    // kSettingFields and a default SaverSettings, so a setting added to the table appears here
    // with its default by itself.
    std::fputs(kUsage, stdout);
    const SaverSettings defaults;
    for (const SettingField& field : kSettingFields)
        std::printf("  --%-22s (%d) [%s]\n", field.option, settingNumber(defaults, field), field.name);
}

// Returns 2 so that a caller can print and leave in one statement. A run that starts and then
// lacks memory or cannot write returns 1 instead.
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

// What a failed frame file is said to have met.
static const char* writeFailure(WriteResult result)
{
    // Only the beginning of the sentence: the caller adds the quoted path or the name of the
    // stream.
    return result == WriteNoMemory ? "not enough memory to write" : "cannot write";
}

// The parser's range alone would let 24 through; the two comparisons after it leave just 16 and
// 32.
static bool parseDepth(const char* text, int64_t& depth)
{
    return parseOptionNumber(text, 10, 16, 32, depth) && (depth == 16 || depth == 32);
}

// Stores one --set Name=Value the way the settings loader stores a registry value.
static bool applySetting(const char* assignment)
{
    const char* equals = std::strchr(assignment, '=');
    char name[32];
    // "Name=300" gives length 4, and the value is read from "300". Without an equals sign the
    // length is 0 and the test below refuses the text before equals + 1 is formed.
    const size_t nameLength = equals ? static_cast<size_t>(equals - assignment) : 0;
    int64_t value;
    // The buffer takes 31 characters and the terminator. A longer name is refused, not cut, since
    // a cut one might match another setting.
    if (!equals || nameLength >= sizeof(name) || !parseOptionNumber(equals + 1, 10, INT16_MIN, INT16_MAX, value))
        return false;
    std::memcpy(name, assignment, nameLength);
    name[nameLength] = '\0';
    const SettingField* field = findSetting(name);
    if (!field)
        return false;
    setSettingNumber(saverSettings, *field, static_cast<int32_t>(value));
    return true;
}

// One option of a command: its name without the dashes, and whether a value follows it.
struct CommandOption {
    const char* name;
    // When false, readOption leaves the next argument alone and refuses the "--name=value" form.
    bool takesValue;
};

// Reads the option at argv[i] of command argv[1]: its index among the command's count options, or a
// stored setting by its long option (index -1), and its value from "--name value" or "--name=value";
// i moves past the value. Returns -1 to go on, else 2 for an argument that is no option of the
// command or lacks its value.
static int readOption(int argc, char** argv, int& i, const CommandOption* options, int count, int& index,
                      const SettingField*& setting, const char*& value)
{
    const char* argument = argv[i];
    // A lone "-" is refused here as an option, yet still works after --out, because a value is
    // consumed below and does not come through this test.
    if (argument[0] != '-' || argument[1] == '\0')
        return fail("%s: unexpected argument '%s' (see --help)", argv[1], argument);
    const char* equals = std::strchr(argument, '=');
    // Length of the option as typed, dashes included and value left out; the messages print just
    // that much. For "--size=8x6" it is 6, and taking off 2 dashes leaves the 4 letters of "size".
    const int spelled = equals ? static_cast<int>(equals - argument) : static_cast<int>(std::strlen(argument));
    char name[64];
    const int dashes = argument[1] == '-' ? 2 : 1;
    // The precision cannot go below 0, which printf would take as no limit: "--" gives 2 - 2 and
    // "-=5" gives 1 - 1, both an empty name.
    std::snprintf(name, sizeof(name), "%.*s", spelled - dashes, argument + dashes);
    index = -1;
    for (int k = 0; k < count; k++) {
        if (!std::strcmp(name, options[k].name))
            index = k;
    }
    // The command's own options are searched first, so one of them hides a stored setting spelled
    // the same. After this, exactly one of index and setting can be in use.
    setting = index < 0 ? findSettingOption(name) : nullptr;
    if (index >= 0 && !options[index].takesValue && equals)
        return fail("%.*s takes no value", spelled, argument);
    if (index < 0 && !setting)
        return fail("%s: unknown option '%.*s' (see --help)", argv[1], spelled, argument);
    value = nullptr;
    // A flag leaves with value still null and i unmoved, so the argument after it is read as the
    // next option.
    if (index >= 0 && !options[index].takesValue)
        return -1;
    if (!equals && i + 1 >= argc)
        return fail("%s needs a value", argument);
    // The next argument is taken whatever it looks like, so "--colours -1,0,1" and "--out -" work
    // although their values begin with a dash. Moving i, which is the caller's loop counter, keeps
    // the value from being read again as an option. "--name=" gives an empty value, left to the
    // option's own check.
    value = equals ? equals + 1 : argv[++i];
    return -1;
}

// Stores a stored setting's command-line value as the saver's own command line does.
static int applySettingOption(const SettingField& setting, const char* value)
{
    // Follows readOption's convention: -1 means go on, and a status of 0 or more ends the command
    // with it.
    int64_t number;
    if (!parseOptionNumber(value, 10, INT16_MIN, INT16_MAX, number))
        return fail("--%s takes a whole number -32768..32767, not '%s'", setting.option, value);
    setSettingNumber(saverSettings, setting, static_cast<int32_t>(number));
    return -1;
}

// The options of frame, by their places in kFrameOptions.
enum FrameOption {
    FrameFigure,
    FrameSize,
    FrameDepth,
    FrameLighting,
    FrameColours,
    FrameSet,
    FrameOut,
    // Stands last so that it equals the number of options before it, and so sizes the table and
    // bounds readOption's search.
    FrameOptionCount
};
// The order must be that of FrameOption, since readOption returns a place in this table and
// renderFrame compares it with the enum: "depth" is at place 2, as FrameDepth is. Two entries
// swapped would still compile but answer to each other's names, and a missing one would leave a
// null name for strcmp.
static const CommandOption kFrameOptions[FrameOptionCount] = {
    {"figure", true},  {"size", true}, {"depth", true}, {"lighting", true},
    {"colours", true}, {"set", true},  {"out", true},
};

// Options are read from left to right, a later one replacing an earlier. Settings go straight into
// saverSettings, while figure, size, depth and colours wait in locals until the whole command line
// has been accepted. Returns 2 for a command that is refused, 1 when memory or the write fails.
static int renderFrame(int argc, char** argv)
{
    // Figure 0 is a real figure, so -1 stands for "not given" and is tested after the loop.
    int64_t figure = -1, depth = 32;
    int width = 640, height = 480;
    int16_t signs[3] = {1, 1, 1};
    const char* out = nullptr;
    for (int i = 2; i < argc; i++) {
        int option = -1;
        const SettingField* setting = nullptr;
        const char* value = nullptr;
        if (const int status = readOption(argc, argv, i, kFrameOptions, FrameOptionCount, option, setting, value);
            status >= 0)
            return status;
        if (setting) {
            if (const int status = applySettingOption(*setting, value); status >= 0)
                return status;
        } else if (option == FrameFigure) {
            if (!parseOptionNumber(value, 10, 0, kFigureCount - 1, figure))
                return fail("--figure takes a figure number 0..25, not '%s'", value);
        } else if (option == FrameSize) {
            if (!parseOptionSize(value, width, height))
                return fail("--size takes WxH with each side 2.." TALUVEX_TEXT(TALUVEX_LARGEST_SIDE) ", not '%s'",
                            value);
        } else if (option == FrameDepth) {
            if (!parseDepth(value, depth))
                return fail("--depth takes 32 or 16, not '%s'", value);
        } else if (option == FrameLighting) {
            if (std::strcmp(value, "on") != 0 && std::strcmp(value, "off") != 0)
                return fail("--lighting takes on or off, not '%s'", value);
            // Writes the same field that --on-3d is said to set, so the last of the two on the
            // command line decides.
            saverSettings.on3D = !std::strcmp(value, "on");
        } else if (option == FrameSet) {
            if (!applySetting(value))
                return fail("--set takes Name=Value with a setting's name and a whole number, not '%s'", value);
        } else if (option == FrameColours) {
            int64_t parsed[3];
            char copy[64];
            // The text is split in place below, so a copy is cut up and the argument stays whole
            // for the messages. snprintf returns the length it wanted, so 64 or more means the
            // copy was cut short, and the value is refused.
            if (std::snprintf(copy, sizeof(copy), "%s", value) >= static_cast<int>(sizeof(copy)))
                return fail("--colours takes F,S,T with each -1, 0 or 1, not '%s'", value);
            // For "1,0,-1" the two pointers find the commas; writing terminators there and
            // stepping past them leaves "1", "0" and "-1". A fourth factor would stay in the third
            // text, for the number parser to judge.
            char* second = std::strchr(copy, ',');
            char* third = second ? std::strchr(second + 1, ',') : nullptr;
            if (!third)
                return fail("--colours takes F,S,T with each -1, 0 or 1, not '%s'", value);
            *second++ = '\0';
            *third++ = '\0';
            if (!parseOptionNumber(copy, 10, -1, 1, parsed[0]) || !parseOptionNumber(second, 10, -1, 1, parsed[1])
                || !parseOptionNumber(third, 10, -1, 1, parsed[2]))
                return fail("--colours takes F,S,T with each -1, 0 or 1, not '%s'", value);
            // Copied only when all three have parsed, so signs keeps its defaults until a full set
            // is there.
            for (int k = 0; k < 3; k++)
                signs[k] = static_cast<int16_t>(parsed[k]);
        } else if (option == FrameOut) {
            out = value;
        }
    }
    if (figure < 0)
        return fail("frame needs --figure N");
    if (!out)
        return fail("frame needs --out FILE");
    FrameFormat format;
    // The format comes from the file name alone and is settled before any memory is taken or
    // anything is drawn.
    if (!frameFormatOf(out, format))
        return fail("--out must name a .png or .raw file, not '%s'", out);

    // drawFigure is passed neither the size nor the colour factors, so these globals must be
    // filled before it is called.
    colourSigns = {signs[0], signs[1], signs[2]};
    drawArea = {static_cast<int16_t>(width), static_cast<int16_t>(height), width * height};
    const bool depth32 = depth == 32;
    // Zeroed memory is black in both pixel formats, so whatever the figure does not touch comes
    // out as black background. At 640x480 this is 307200 pixels: 1228800 bytes at depth 32, 614400
    // at depth 16.
    void* pixels = std::calloc(static_cast<size_t>(drawArea.pixelCount), depth32 ? 4 : 2);
    // Either of the two can fail; the free below also covers a null pixels, for which it does
    // nothing.
    if (!pixels || !plotReserve(plotPointCount())) {
        std::free(pixels);
        std::fputs("taluvex-render: not enough memory for that frame\n", stderr);
        return 1;
    }
    const IfsFigure& shape = kFigureCatalogue[figure];
    drawFigure(shape, {pixels, depth32}, false);
    // The write comes before the free because the file is made straight from the drawn pixels; its
    // result is kept and reported once the memory has been given back.
    const WriteResult written = writeFrameFile(out, format, pixels, width, height, static_cast<int>(depth));
    std::free(pixels);
    plotRelease();
    if (written != WriteDone) {
        std::fprintf(stderr, "taluvex-render: %s '%s'\n", writeFailure(written), out);
        return 1;
    }
    return 0;
}

// Sends one frame of the animation down the stream on standard output, the stream's header first.
static void streamAnimationFrame(const void* pixels, int width, int height)
{
    // The progress line ends without a line break, so a message has to bring its own or it would
    // run on from the frame count.
    const char* lineBreak = showProgress ? "\n" : "";
    // Raw frames carry no header, so the reader must be told size, format and rate some other way.
    // It goes to standard error, since standard output holds nothing but pixels, and only before
    // the first frame.
    if (!streamBegun && streamFormat == StreamRaw)
        std::fprintf(stderr,
                     "%staluvex-render: raw frames, read them with ffmpeg -f rawvideo -pix_fmt %s"
                     " -video_size %dx%d -framerate %lld -i -\n",
                     lineBreak, rawStreamPixelFormat(animationDepth), width, height,
                     static_cast<long long>(animationRate));
    const WriteResult begun =
        streamBegun ? WriteDone : videoStreamBegin(streamFormat, width, height, animationDepth, animationRate);
    // Set even when the header failed: it is tried once, and animationFailed then keeps later
    // frames from coming here.
    streamBegun = true;
    // A failed header skips the frame. A frame reports only true or false, so its failure is
    // worded as WriteFailed, while a failed header keeps its own reason.
    if (begun != WriteDone || !videoStreamFrame(pixels)) {
        std::fprintf(stderr, "%staluvex-render: %s the frames to standard output\n", lineBreak,
                     writeFailure(begun == WriteDone ? WriteFailed : begun));
        animationFailed = true;
        keepRunning.store(false, std::memory_order_relaxed);
    }
}

// Called for each upload of the headless backend while renderThreadMain runs. It gets only the
// uploaded frame, so all else it needs comes from the variables at the top and from the engine's
// globals, which renderAnimation must have set before the loop starts.
static void animationUpload(const PresentFrame& uploaded)
{
    const void* pixels = uploaded.pixels;
    // The clearing upload returns before the count, so the first drawn frame is number 0.
    if (!screenCleared) {
        screenCleared = true;
        return;
    }
    // Counted ahead of the tests below, so file names keep the run's numbering: with --frame-list
    // 5 the one file is frame-000005, not frame-000000.
    const int64_t frame = framesUploaded++;
    // Shown for every tenth frame and the last, counted from 1: a run of 100 shows 1, 11, 21 and
    // so on to 91, then 100. The carriage return writes each over the one before.
    if (showProgress && (frame % 10 == 0 || frame + 1 == animationFrames))
        std::fprintf(stderr, "\rtaluvex-render: frame %lld of %lld", static_cast<long long>(frame) + 1,
                     static_cast<long long>(animationFrames));
    if (animationFailed || (!framesWanted.empty() && !framesWanted[static_cast<size_t>(frame)]))
        return;
    int width = drawArea.width, height = drawArea.height;
    if (wholeScreens) {
        // Width and height go in as the drawing area's and are replaced only afterwards by the
        // whole screen's, which is the size of the composed picture that pixels now points to.
        pixels = screenFrameCompose(pixels, width, height, drawLeft, drawTop);
        width = animationScreen.width;
        height = animationScreen.height;
    }
    if (!animationDir) {
        streamAnimationFrame(pixels, width, height);
        return;
    }
    char path[4096];
    // Only raw and png can occur here; openAnimationOutput keeps y4m for the stream.
    const char* suffix = animationFormat == FrameRaw ? "raw" : "png";
    WriteResult written = WriteFailed;
    // The write is tried only if the path fitted; otherwise written stays WriteFailed and the
    // message shows the path as far as it went. Six digits are a minimum: frame 12 becomes
    // frame-000012, and a seventh digit makes the name longer.
    if (std::snprintf(path, sizeof(path), "%s/frame-%06lld.%s", animationDir, static_cast<long long>(frame), suffix)
            >= static_cast<int>(sizeof(path))
        || (written = writeFrameFile(path, animationFormat, pixels, width, height, animationDepth)) != WriteDone) {
        std::fprintf(stderr, "%staluvex-render: %s '%s'\n", showProgress ? "\n" : "", writeFailure(written), path);
        animationFailed = true;
        keepRunning.store(false, std::memory_order_relaxed);
    }
}

// Needs the final frame count, which sizes the flags and bounds the numbers. Order and repeats do
// not matter: "5,0,5" in a run of 10 sets flags 0 and 5, and each frame is written once, when the
// loop reaches it.
static bool parseFrameList(const char* text, int64_t frames)
{
    framesWanted.assign(static_cast<size_t>(frames), false);
    const char* cursor = text;
    while (true) {
        const char* comma = std::strchr(cursor, ',');
        const size_t length = comma ? static_cast<size_t>(comma - cursor) : std::strlen(cursor);
        char item[32];
        // An empty item is refused, so "", "1,,2" and "1," all fail, the last because the pass
        // after its comma finds length 0. An item may have at most 31 characters.
        if (length == 0 || length >= sizeof(item))
            return false;
        std::memcpy(item, cursor, length);
        item[length] = '\0';
        int64_t frame;
        if (!parseOptionNumber(item, 10, 0, frames - 1, frame))
            return false;
        framesWanted[static_cast<size_t>(frame)] = true;
        if (!comma)
            return true;
        cursor = comma + 1;
    }
}

// The calendar time a run without --start-time starts at, told on standard error so that the run
// can be repeated.
static int64_t startNow()
{
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Standard output may be carrying the video, so this line must stay out of it.
    std::fprintf(stderr, "taluvex-render: starting at --start-time %lld (now)\n", static_cast<long long>(now));
    return now;
}

// Makes ready where the frames go: the folder out, or the stream when out is "-", in the format
// named (null for the default of each), and the whole screen the frames are composed on. Returns -1
// to go on, else the exit status.
static int openAnimationOutput(const char* out, const char* formatName, int depth)
{
    // The combinations that cannot work are refused before a folder is made or memory is taken.
    // animationScreen and wholeScreens must already be set, as the last step reserves the screen
    // from them.
    const bool streamed = !std::strcmp(out, "-");
    if (!formatName)
        formatName = streamed ? "y4m" : "png";
    if (streamed && !std::strcmp(formatName, "png"))
        return fail("--out - streams y4m or raw, not png");
    if (!streamed && !std::strcmp(formatName, "y4m"))
        return fail("--format y4m goes only to standard output (--out -)");
    if (streamed && outputIsTerminal())
        return fail("--out - writes video to standard output: send it into a pipe or a file, not a terminal");
    // strcmp gives 0 for a match, so "raw" picks the second of each pair. Both formats are set,
    // but only one is used: a null animationDir sends frames to the stream, any other to files.
    streamFormat = std::strcmp(formatName, "raw") ? StreamY4m : StreamRaw;
    animationFormat = std::strcmp(formatName, "raw") ? FramePng : FrameRaw;
    animationDir = streamed ? nullptr : out;
    if (!streamed) {
        std::error_code error;
        // With an error code it reports failure instead of throwing. Missing parent folders are
        // made too, and a folder already there is no error; the second test catches a path that is
        // something other than a folder.
        std::filesystem::create_directories(out, error);
        if (error || !std::filesystem::is_directory(out, error))
            return fail("cannot make the folder '%s'", out);
    }
    if (wholeScreens && !screenFrameReserve(animationScreen, depth)) {
        std::fputs("taluvex-render: not enough memory for that screen\n", stderr);
        return 1;
    }
    return -1;
}

// Finishes the stream and frees the whole screen; false, with a message, when the stream's last
// bytes cannot be written.
static bool closeAnimationOutput()
{
    // Runs after every finished loop, whether or not whole screens were asked for.
    screenFrameRelease();
    // The order matters: a run into a folder never began a stream and stops at the first test.
    // After a failed frame the stream is still ended, but a second message is held back. True
    // therefore does not mean success, and the caller looks at animationFailed as well.
    if (!streamBegun || videoStreamEnd() || animationFailed)
        return true;
    std::fputs("taluvex-render: cannot write the frames to standard output\n", stderr);
    return false;
}

// The options of animate, by their places in kAnimateOptions.
enum AnimateOption {
    AnimateScreen,
    AnimateDepth,
    AnimateFrames,
    AnimateStartTime,
    AnimateFps,
    AnimateFrameList,
    AnimateSet,
    AnimateFormat,
    AnimatePixelSize,
    AnimateWholeScreen,
    AnimateOut,
    AnimateOptionCount
};
// Same rule as kFrameOptions: the order is that of AnimateOption. "whole-screen", at place 9, is
// the one flag without a value.
static const CommandOption kAnimateOptions[AnimateOptionCount] = {
    {"screen", true},     {"depth", true},         {"frames", true}, {"start-time", true},
    {"fps", true},        {"frame-list", true},    {"set", true},    {"format", true},
    {"pixel-size", true}, {"whole-screen", false}, {"out", true},
};

// Reads the options, opens the output, hands the run to the engine and lets the render loop call
// animationUpload for each frame. The steps after the option loop depend on each other: the frame
// list needs the count, the output needs animationScreen, and the loop needs everything.
static int renderAnimation(int argc, char** argv)
{
    // Zero stands for "not given" in width and frames, as neither can be 0 when parsed: sides
    // start at 2 and frames at 1.
    int width = 0, height = 0;
    int64_t depth = 32, frames = 0, start = 0, fps = 60, pixelSize = 1;
    // Needed because 0 is a valid start time and so cannot mark a missing one.
    bool haveStart = false;
    const char* frameList = nullptr;
    const char* out = nullptr;
    const char* format = nullptr;
    for (int i = 2; i < argc; i++) {
        int option = -1;
        const SettingField* setting = nullptr;
        const char* value = nullptr;
        if (const int status = readOption(argc, argv, i, kAnimateOptions, AnimateOptionCount, option, setting, value);
            status >= 0)
            return status;
        if (setting) {
            if (const int status = applySettingOption(*setting, value); status >= 0)
                return status;
        } else if (option == AnimateScreen) {
            if (!parseOptionSize(value, width, height))
                return fail("--screen takes WxH with each side 2.." TALUVEX_TEXT(TALUVEX_LARGEST_SIDE) ", not '%s'",
                            value);
        } else if (option == AnimateDepth) {
            if (!parseDepth(value, depth))
                return fail("--depth takes 32 or 16, not '%s'", value);
        } else if (option == AnimateFrames) {
            if (!parseOptionNumber(value, 10, 1, TALUVEX_MOST_FRAMES, frames))
                return fail("--frames takes a count 1.." TALUVEX_TEXT(TALUVEX_MOST_FRAMES) ", not '%s'", value);
        } else if (option == AnimateStartTime) {
            if (!parseOptionNumber(value, 10, 0, TALUVEX_LATEST_START, start))
                return fail("--start-time takes seconds since 1970, not '%s'", value);
            haveStart = true;
        } else if (option == AnimateFps) {
            if (!parseOptionNumber(value, 10, 1, TALUVEX_MOST_RATE, fps))
                return fail("--fps takes a rate 1.." TALUVEX_TEXT(TALUVEX_MOST_RATE) ", not '%s'", value);
        } else if (option == AnimateFrameList) {
            // Only kept here and parsed after the loop, since --frames may come later on the
            // command line.
            frameList = value;
        } else if (option == AnimateSet) {
            if (!applySetting(value))
                return fail("--set takes Name=Value with a setting's name and a whole number, not '%s'", value);
        } else if (option == AnimateFormat) {
            if (std::strcmp(value, "png") != 0 && std::strcmp(value, "raw") != 0 && std::strcmp(value, "y4m") != 0)
                return fail("--format takes png, raw or y4m, not '%s'", value);
            format = value;
        } else if (option == AnimatePixelSize) {
            if (!parseOptionNumber(value, 10, 1, TALUVEX_LARGEST_PIXEL_SIZE, pixelSize))
                return fail("--pixel-size takes a size 1.." TALUVEX_TEXT(TALUVEX_LARGEST_PIXEL_SIZE) ", not '%s'",
                            value);
        } else if (option == AnimateWholeScreen) {
            wholeScreens = true;
        } else if (option == AnimateOut) {
            out = value;
        }
    }
    if (width == 0)
        return fail("animate needs --screen WxH");
    if (frames == 0)
        return fail("animate needs --frames N");
    if (!out)
        return fail("animate needs --out DIR or --out -");
    if (frameList && !parseFrameList(frameList, frames))
        return fail("--frame-list takes frame numbers 0..%lld separated by commas, not '%s'",
                    static_cast<long long>(frames - 1), frameList);
    // With --pixel-size 4 on a 1920x1080 screen the loop draws for 480x270, by the division the
    // usage gives. Both sizes are kept: the smaller goes to setUpRun, the larger is used for whole
    // screens.
    animationScreen = shownScreen(width, height, static_cast<int>(pixelSize));
    if (const int status = openAnimationOutput(out, format, static_cast<int>(depth)); status >= 0)
        return status;
    // Asked only once the output is open, so a refused command does not announce a start time.
    if (!haveStart)
        start = startNow();

    // Copied for animationUpload, which cannot see these locals.
    animationFrames = frames;
    animationDepth = static_cast<int>(depth);
    animationRate = fps;
    // Only for runs of 100 frames or more, and only on a terminal, where a carriage return can
    // rewrite the line; a log file would collect every one.
    showProgress = frames >= 100 && errorIsTerminal();
    setUpRun({{static_cast<int16_t>(animationScreen.frameWidth), static_cast<int16_t>(animationScreen.frameHeight),
               static_cast<int16_t>(depth)},
              start,
              fps,
              frames});
    // The hook must be in place before the loop starts, or the first uploads would pass uncounted
    // and unwritten.
    nullPresentOnUpload = animationUpload;
    // Called directly, not as a new thread: it returns when the loop has ended, so the code below
    // sees the final counts and flags.
    renderThreadMain(nullptr);
    if (showProgress)
        std::fputs("\n", stderr);
    // The close stands first so that it runs even after a failed frame; with the tests the other
    // way round the stream and the screen would be left open.
    if (!closeAnimationOutput() || animationFailed)
        return 1;
    // Write failures have already returned above, so a count that falls short here is put down to
    // the loop not getting its memory.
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
    // The help and the version come first, wherever they are asked for.
    for (int i = 1; i < argc; i++) {
        // Steps over two dashes, one or none: "--help" and "help" both give "help", "-h" gives
        // "h", and a lone "-" gives an empty name.
        const char* name = argv[i] + (argv[i][0] == '-' ? (argv[i][1] == '-' ? 2 : 1) : 0);
        // Without a dash the word counts only as the first argument, so "--out help" still names a
        // folder. With dashes it counts anywhere, even where a value is expected.
        const bool option = argv[i][0] == '-' || i == 1;
        if (option && (!std::strcmp(name, "help") || !std::strcmp(name, "h"))) {
            printUsage();
            return 0;
        }
        if (option && !std::strcmp(name, "version")) {
            std::puts("taluvex-render " TALUVEX_VERSION);
            return 0;
        }
    }
    // The command must be the first argument, because both commands read their options from
    // argv[2] on.
    if (!std::strcmp(argv[1], "frame"))
        return renderFrame(argc, argv);
    if (!std::strcmp(argv[1], "animate"))
        return renderAnimation(argc, argv);
    return fail("unknown command '%s': use frame or animate (see --help)", argv[1]);
}
