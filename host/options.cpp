// Owns the saver's command-line grammar: each option with one or two dashes, its value as the next
// argument, every stored setting by the long option of its table entry.
#include "host/options.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/ranges.h"
#include "resources/product.h"

static bool parseNumber(const char* text, int base, int64_t minimum, int64_t maximum, int64_t& value)
{
    if (!text || !*text || *text == ' ' || *text == '+')
        return false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, base);
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

bool parseWindowId(const char* text, uint32_t& id)
{
    if (!text)
        return false;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    int64_t value = 0;
    if (!parseNumber(hex ? text + 2 : text, hex ? 16 : 10, 1, UINT32_MAX, value) || (hex && text[2] == '-'))
        return false;
    id = static_cast<uint32_t>(value);
    return true;
}

// WxH: the width runs up to the x, the height from there to the end.
static bool parseGeometry(const char* text, int& width, int& height)
{
    if (!text || *text < '0' || *text > '9')
        return false;
    char* cross = nullptr;
    errno = 0;
    const long long w = std::strtoll(text, &cross, 10);
    int64_t h = 0;
    if (errno != 0 || *cross != 'x' || w < 2 || w > TALUVEX_LARGEST_SIDE
        || !parseNumber(cross + 1, 10, 2, TALUVEX_LARGEST_SIDE, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The options that take a number, with their ranges and where the number goes.
struct NumberOption {
    const char* name;
    int64_t minimum;
    int64_t maximum;
    int64_t SaverOptions::*target;
    const char* meaning;
};

static const NumberOption kNumberOptions[] = {
    {"delay", 0, 10000000, &SaverOptions::delay, "microseconds 0..10000000"},
    {"start-time", 0, TALUVEX_LATEST_START, &SaverOptions::startTime, "seconds since 1970"},
    {"fps", 1, TALUVEX_MOST_RATE, &SaverOptions::simulatedRate, "a rate 1.." TALUVEX_TEXT(TALUVEX_MOST_RATE)},
    {"frames", 1, TALUVEX_MOST_FRAMES, &SaverOptions::frames, "a count 1.." TALUVEX_TEXT(TALUVEX_MOST_FRAMES)},
};

static bool refuse(std::string& error, const char* format, const char* first = "", const char* second = "")
{
    char line[256];
    std::snprintf(line, sizeof line, format, first, second);
    error = line;
    return false;
}

static bool parseOne(const char* name, const char* value, bool& tookValue, SaverOptions& options, std::string& error)
{
    tookValue = false;
    if (!std::strcmp(name, "root")) {
        options.placement = PlacementRoot;
        return true;
    }
    if (!std::strcmp(name, "window")) {
        options.placement = PlacementWindow;
        return true;
    }
    if (!std::strcmp(name, "save")) {
        options.save = true;
        return true;
    }
    if (!std::strcmp(name, "help") || !std::strcmp(name, "h")) {
        options.help = true;
        return true;
    }
    const bool known = !std::strcmp(name, "window-id") || !std::strcmp(name, "geometry") || findSettingOption(name)
        || std::any_of(std::begin(kNumberOptions), std::end(kNumberOptions),
                       [name](const NumberOption& option) { return !std::strcmp(name, option.name); });
    if (!known)
        return refuse(error, "unknown option '%s' (see --help)", name);
    if (!value)
        return refuse(error, "--%s needs a value", name);
    tookValue = true;
    if (!std::strcmp(name, "window-id")) {
        options.placement = PlacementWindowId;
        return parseWindowId(value, options.windowId)
            || refuse(error, "--window-id takes a window id (decimal or 0x hex), not '%s'", value);
    }
    if (!std::strcmp(name, "geometry")) {
        return parseGeometry(value, options.windowWidth, options.windowHeight)
            || refuse(error, "--geometry takes WxH with each side 2.." TALUVEX_TEXT(TALUVEX_LARGEST_SIDE) ", not '%s'", value);
    }
    for (const NumberOption& option : kNumberOptions) {
        if (!std::strcmp(name, option.name)) {
            char meaning[64];
            std::snprintf(meaning, sizeof meaning, "--%s takes %s, not '%%s'", option.name, option.meaning);
            return parseNumber(value, 10, option.minimum, option.maximum, options.*option.target)
                || refuse(error, meaning, value);
        }
    }
    const SettingField* field = findSettingOption(name);
    int64_t number = 0;
    if (!parseNumber(value, 10, INT16_MIN, INT16_MAX, number))
        return refuse(error, "--%s takes a whole number -32768..32767, not '%s'", name, value);
    const int index = static_cast<int>(field - kSettingFields);
    options.settingGiven[index] = true;
    options.settingValue[index] = static_cast<int32_t>(number);
    return true;
}

bool parseSaverOptions(int argc, const char* const* argv, SaverOptions& options, std::string& error)
{
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        if (argument[0] != '-' || argument[1] == '\0')
            return refuse(error, "unexpected argument '%s' (see --help)", argument);
        const char* name = argument + (argument[1] == '-' ? 2 : 1);
        bool tookValue = false;
        if (!parseOne(name, i + 1 < argc ? argv[i + 1] : nullptr, tookValue, options, error))
            return false;
        if (tookValue)
            i++;
    }
    if ((options.startTime >= 0) != (options.simulatedRate > 0))
        return refuse(error, "--start-time and --fps go together");
    return true;
}

void applySettingOptions(const SaverOptions& options, SaverSettings& settings)
{
    for (int i = 0; i < kSettingCount; i++) {
        if (options.settingGiven[i])
            setSettingNumber(settings, kSettingFields[i], options.settingValue[i]);
    }
}

std::string saverUsage()
{
    std::string usage =
        "usage: taluvex [placement] [options]\n"
        "\n"
        "Placement (default: a full-screen window of its own; a key, a pointer move or\n"
        "the loss of the focus ends it):\n"
        "  --root                the window in $XSCREENSAVER_WINDOW, else the root window\n"
        "  --window-id ID        the window ID (decimal or 0x hex)\n"
        "  --window              an ordinary window; closing it or a key ends it\n"
        "  --geometry WxH        size of --window's window (default 800x600)\n"
        "With $XSCREENSAVER_WINDOW set and no placement, it draws on that window. On a window it does\n"
        "not own it reads no input and ends on SIGTERM, SIGINT or SIGHUP.\n"
        "\n"
        "Options (one or two dashes):\n"
        "  --delay US            least time between frames in microseconds (default 16667)\n"
        "  --start-time T --fps F  a simulated clock: T + floor(frames shown / F) seconds\n"
        "  --frames N            end after N frames, leaving the last one on the window\n"
        "  --save                write the effective settings to the key file and end\n"
        "  --help                this text\n"
        "\n"
        "Settings (default; the key file's [" TALUVEX_NAME "] group uses the names in brackets):\n";
    const SaverSettings defaults;
    for (const SettingField& field : kSettingFields) {
        char line[128];
        std::snprintf(line, sizeof line, "  --%-22s (%d) [%s]\n", field.option, settingNumber(defaults, field),
                      field.name);
        usage += line;
    }
    return usage;
}
