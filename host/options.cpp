// Owns the saver's command-line grammar: each option with one or two dashes, its value as the next
// argument or after an equals sign, every stored setting by the long option of its table entry, and
// the rule of when the key file counts.
#include "host/options.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/ranges.h"
#include "resources/product.h"
#include "settings/keyfile.h"
#include "settings/pixelsize.h"

// Turns the saver's argument list into a SaverOptions and answers the questions that follow from
// it: which display system to use, whether the key file counts, and which settings override the
// stored ones. Parsing is table-driven: parseSaverOptions splits off a name, looks it up among the
// switches, and otherwise hands the name and its value to parseValue, which tries the specially
// handled options, the number table and finally the settings table. Conflicts between options are
// judged only after the last argument, so their order doesn't matter for those checks. The first
// refusal ends the parse with a one-line reason and may leave options partly filled. Setting
// values are only recorded here; applySettingOptions writes them over the settings later.
bool parseOptionNumber(const char* text, int base, int64_t minimum, int64_t maximum, int64_t& value)
{
    // strtoll itself would skip a leading space and take a plus sign, so both are turned away
    // first. A minus sign passes, because settings may be negative.
    if (!text || !*text || *text == ' ' || *text == '+')
        return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and doesn't clear it on success, so a value left
    // from an earlier call would look like a failure.
    errno = 0;
    const long long parsed = std::strtoll(text, &end, base);
    // Text without digits leaves end at its start, so "abc" fails the same test as trailing
    // characters in "12px". The caller's value is written only after every check has passed.
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

bool parseWindowId(const char* text, uint32_t& id)
{
    if (!text)
        return false;
    // The second character is read only when the first is '0', so a one-character text stays in
    // bounds. "0x1f" is passed on as "1f" in base 16 and gives 31.
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    int64_t value = 0;
    if (!parseOptionNumber(hex ? text + 2 : text, hex ? 16 : 10, 1, UINT32_MAX, value) || (hex && text[2] == '-'))
        return false;
    // The range 1..UINT32_MAX was enforced above, so the cast loses nothing.
    id = static_cast<uint32_t>(value);
    return true;
}

// The width runs up to the x, the height from there to the end.
bool parseOptionSize(const char* text, int& width, int& height)
{
    // Asking for a digit first keeps strtoll from skipping blanks or taking a sign before the
    // width; the height gets its own checks from parseOptionNumber.
    if (!text || *text < '0' || *text > '9')
        return false;
    char* cross = nullptr;
    errno = 0;
    const long long w = std::strtoll(text, &cross, 10);
    int64_t h = 0;
    // For "800x600" cross stops at the x and "600" is parsed as the height. The x must be
    // confirmed before cross + 1 is read, since cross may stand on the terminating null; width and
    // height change only when both sides are valid.
    if (errno != 0 || *cross != 'x' || w < 2 || w > TALUVEX_LARGEST_SIDE
        || !parseOptionNumber(cross + 1, 10, 2, TALUVEX_LARGEST_SIDE, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The options that take a number, with their ranges and where the number goes.
struct NumberOption {
    // Written without dashes, because optionName strips them before the comparison.
    const char* name;
    int64_t minimum;
    int64_t maximum;
    // A pointer to member, so that one loop in parseValue can store into whichever field the row
    // names. The fields must be int64_t, the type parseOptionNumber writes.
    int64_t SaverOptions::*target;
    // Completes the refusal after "--name takes", so it has to state the same range as minimum and
    // maximum.
    const char* meaning;
};

// The lower bounds matter beyond the parsing: a start time from 0 and a rate from 1 can't equal
// their "not given" defaults of -1 and 0, which the checks in parseSaverOptions depend on. The
// word auto for the idle option is handled before this table is reached.
static const NumberOption kNumberOptions[] = {
    {"delay", 0, 10000000, &SaverOptions::delay, "microseconds 0..10000000"},
    {"start-time", 0, TALUVEX_LATEST_START, &SaverOptions::startTime, "seconds since 1970"},
    {"clock-rate", 1, TALUVEX_MOST_RATE, &SaverOptions::simulatedRate, "a rate 1.." TALUVEX_TEXT(TALUVEX_MOST_RATE)},
    {"frames", 1, TALUVEX_MOST_FRAMES, &SaverOptions::frames, "a count 1.." TALUVEX_TEXT(TALUVEX_MOST_FRAMES)},
    {kIdleOption, 1, TALUVEX_MOST_IDLE_SECONDS, &SaverOptions::idleSeconds,
     "seconds 1.." TALUVEX_TEXT(TALUVEX_MOST_IDLE_SECONDS) " or auto"},
};

// The options that take no value, and what each one sets.
struct SwitchOption {
    const char* name;
    bool SaverOptions::*flag; // the request it sets; null for a placement
    Placement placement;      // the placement it chooses
};

// In rows with a flag the placement is just a filler and isn't applied. Each placement row
// overwrites the one before, so "--root --window" ends as PlacementWindow.
static const SwitchOption kSwitchOptions[] = {
    {"root", nullptr, PlacementRoot},
    {"window", nullptr, PlacementWindow},
    {"fps", &SaverOptions::showFrameRate, PlacementFullScreen},
    {"layer", &SaverOptions::layer, PlacementFullScreen},
    {"save", &SaverOptions::save, PlacementFullScreen},
    {"help", &SaverOptions::help, PlacementFullScreen},
    {"h", &SaverOptions::help, PlacementFullScreen},
    {"version", &SaverOptions::version, PlacementFullScreen},
    {"install", &SaverOptions::install, PlacementFullScreen},
    {"uninstall", &SaverOptions::uninstall, PlacementFullScreen},
    {"settings", &SaverOptions::settings, PlacementFullScreen},
};

// Always returns false, so a caller can store the reason and fail in one expression, as in
// "parse(...) || refuse(...)". A format may use neither, one or both strings, since printf ignores
// surplus arguments.
static bool refuse(std::string& error, const char* format, const char* first = "", const char* second = "")
{
    char line[256];
    // A reason longer than 255 characters, for instance one quoting a very long argument, is cut
    // off. The text is copied into error, so the strings passed in need to live only for this
    // call.
    std::snprintf(line, sizeof line, format, first, second);
    error = line;
    return false;
}

// Decides whether the following argument belongs to this option, both when parsing and in
// argumentsWithoutIdle. It must accept just the names parseValue can handle: parseValue takes
// whatever it doesn't recognise itself to be a setting.
static bool takesValue(const char* name)
{
    return !std::strcmp(name, "window-id") || !std::strcmp(name, "geometry") || !std::strcmp(name, "display")
           || !std::strcmp(name, "platform") || !std::strcmp(name, kPixelSizeOption) || findSettingOption(name)
           || std::any_of(std::begin(kNumberOptions), std::end(kNumberOptions),
                          [name](const NumberOption& option) { return !std::strcmp(name, option.name); });
}

// The platforms' names as words to read: "a", "a or b", "a, b or c"; "none" for none.
static std::string platformList(std::span<const PlatformName> platforms)
{
    std::string list = platforms.empty() ? "none" : "";
    // The separator goes before each name: nothing before the first, " or " before the last, a
    // comma otherwise. With three names, i = 1 gives ", " because 2 < 3, and i = 2 gives " or ".
    for (size_t i = 0; i < platforms.size(); i++)
        list += std::string(i == 0 ? "" : i + 1 < platforms.size() ? ", " : " or ") + platforms[i].name;
    return list;
}

// One option that takes a value, the value already found.
static bool parseValue(const char* name, const char* value, std::span<const PlatformName> platforms,
                       SaverOptions& options, std::string& error)
{
    if (!std::strcmp(name, "window-id")) {
        // Giving an id is itself a placement and replaces an earlier --root or --window; a later
        // one replaces it in turn.
        options.placement = PlacementWindowId;
        return parseWindowId(value, options.windowId)
               || refuse(error, "--window-id takes a window id (decimal or 0x hex), not '%s'", value);
    }
    if (!std::strcmp(name, "geometry")) {
        return parseOptionSize(value, options.windowWidth, options.windowHeight)
               || refuse(error,
                         "--geometry takes WxH with each side 2.." TALUVEX_TEXT(TALUVEX_LARGEST_SIDE) ", not '%s'",
                         value);
    }
    if (!std::strcmp(name, "display")) {
        options.display = value;
        // Only the spelling with an equals sign and nothing after it, or an explicitly empty
        // argument, gets here with an empty value. It is refused because an empty display string
        // already stands for $DISPLAY.
        return *value || refuse(error, "--display takes a display name such as :0, not an empty one");
    }
    if (!std::strcmp(name, "platform")) {
        for (const PlatformName& platform : platforms) {
            if (!std::strcmp(value, platform.name)) {
                options.platform = platform.platform;
                return true;
            }
        }
        // The temporary list lives until the end of this full expression, and refuse has copied
        // the finished text by then.
        return refuse(error, "--platform takes %s, not '%s'", platformList(platforms).c_str(), value);
    }
    if (!std::strcmp(name, kPixelSizeOption)) {
        int64_t size = 0;
        // The lowest accepted value is the automatic one, so the field's default of -1 continues
        // to mean that the option wasn't given.
        if (!parseOptionNumber(value, 10, kPixelSizeAutomatic, TALUVEX_LARGEST_PIXEL_SIZE, size))
            return refuse(
                error, "--%s takes a size 1.." TALUVEX_TEXT(TALUVEX_LARGEST_PIXEL_SIZE) " or 0 for automatic, not '%s'",
                kPixelSizeOption, value);
        options.pixelSize = static_cast<int32_t>(size);
        return true;
    }
    // Must come before the number table, where "auto" would be refused as not being a number. The
    // stored -1 lies outside that table's range of 1 and up, so it can't be mistaken for a time in
    // seconds.
    if (!std::strcmp(name, kIdleOption) && !std::strcmp(value, kIdleFitting)) {
        options.idleSeconds = kIdleFitsDesktop;
        return true;
    }
    for (const NumberOption& option : kNumberOptions) {
        if (!std::strcmp(name, option.name)) {
            char meaning[64];
            // The message is built in two passes: "%%s" comes out as "%s" here, and refuse fills
            // it with the value. For delay the first pass gives "--delay takes microseconds
            // 0..10000000, not '%s'". The user's text is thus an argument and not part of a
            // format.
            std::snprintf(meaning, sizeof meaning, "--%s takes %s, not '%%s'", option.name, option.meaning);
            return parseOptionNumber(value, 10, option.minimum, option.maximum, options.*option.target)
                   || refuse(error, meaning, value);
        }
    }
    // The caller has checked takesValue and all other names have been dealt with, so the name is
    // in the settings table and the lookup finds it.
    const SettingField* field = findSettingOption(name);
    int64_t number = 0;
    // Only the 16-bit range is checked at this point, the same for every setting, whatever
    // narrower range one of them may have.
    if (!parseOptionNumber(value, 10, INT16_MIN, INT16_MAX, number))
        return refuse(error, "--%s takes a whole number -32768..32767, not '%s'", name, value);
    // The entry's position in kSettingFields is the index of both arrays, and applySettingOptions
    // walks the table with the same index. The subtraction relies on findSettingOption returning a
    // pointer into that very table.
    const int index = static_cast<int>(field - kSettingFields);
    // A separate mark is needed because 0 is a valid setting value and can't stand for "not
    // given".
    options.settingGiven[index] = true;
    options.settingValue[index] = static_cast<int32_t>(number);
    return true;
}

// An option's name as written: after one or two dashes, up to an equals sign.
static std::string optionName(const char* argument, const char*& equals)
{
    // The argument must start with a dash, which both callers check first. "--delay=5" gives the
    // name "delay" with equals at the '='; "--" alone gives an empty name, which parseSaverOptions
    // refuses as unknown.
    const char* start = argument + (argument[1] == '-' ? 2 : 1);
    equals = std::strchr(start, '=');
    return std::string(start, equals ? static_cast<size_t>(equals - start) : std::strlen(start));
}

bool parseSaverOptions(int argc, const char* const* argv, std::span<const PlatformName> platforms,
                       SaverOptions& options, std::string& error)
{
    // Kept apart from the sizes, since a given 800x600 is indistinguishable from the defaults.
    bool sized = false; // --geometry was given
    for (int i = 1; i < argc; i++) {
        const char* argument = argv[i];
        // A lone "-" is refused with the plain words, so from here on there is something after the
        // first dash.
        if (argument[0] != '-' || argument[1] == '\0')
            return refuse(error, "unexpected argument '%s' (see --help)", argument);
        // -name, --name, and either with =value.
        const char* equals = nullptr;
        const std::string name = optionName(argument, equals);
        // The option as typed, with its own dashes but without the value: "-fps=1" is reported as
        // "-fps".
        const std::string spelt(argument, (argument[1] == '-' ? size_t{2} : size_t{1}) + name.size());
        const SwitchOption* toggle = nullptr;
        for (const SwitchOption& option : kSwitchOptions) {
            if (name == option.name)
                toggle = &option;
        }
        if (toggle) {
            // Even "--fps=" is refused, because equals marks the sign itself and not whether text
            // follows it.
            if (equals)
                return refuse(error, "%s takes no value", spelt.c_str());
            if (toggle->flag)
                options.*toggle->flag = true;
            else
                options.placement = toggle->placement;
            continue;
        }
        if (!takesValue(name.c_str()))
            return refuse(error, "unknown option %s (see --help)", spelt.c_str());
        // After an equals sign the value may be empty. Otherwise the next argument is taken
        // whatever it looks like, and ++i keeps it from being read as an option: in "--delay
        // --fps", "--fps" becomes the delay's value and is refused as a number.
        const char* value = equals ? equals + 1 : i + 1 < argc ? argv[++i] : nullptr;
        if (!value)
            return refuse(error, "%s needs a value", spelt.c_str());
        if (!parseValue(name.c_str(), value, platforms, options, error))
            return false;
        sized = sized || name == "geometry";
    }
    // The defaults are -1 and 0 and the accepted values start at 0 and 1, so each side tells
    // whether its option was given; the two must agree.
    if ((options.startTime >= 0) != (options.simulatedRate > 0))
        return refuse(error, "--start-time and --clock-rate go together");
    if (options.install && options.uninstall)
        return refuse(error, "--install and --uninstall go one at a time");
    // An idle time is compared with 0, not tested for being positive, because --idle auto stores
    // -1.
    if (options.settings
        && (options.save || options.install || options.uninstall || options.idleSeconds != 0 || options.layer
            || options.placement != PlacementFullScreen))
        return refuse(error, "--settings opens the settings window: not with --save, --install, --uninstall, --idle, "
                             "--layer or a placement");
    // The defaults in SaverOptions are for the ordinary window; the preview is smaller unless
    // --geometry asked for a size.
    if (options.settings && !sized) {
        options.windowWidth = TALUVEX_PREVIEW_WIDTH;
        options.windowHeight = TALUVEX_PREVIEW_HEIGHT;
    }
    // Judged by the placement that stood last: "--window --geometry 400x300 --root" is refused
    // although --window was there.
    if (sized && options.placement != PlacementWindow && !options.settings)
        return refuse(error, "--geometry sizes only the window of --window or --settings' preview, neither asked for");
    // Only an explicit --platform x11 is caught here. With the platform left automatic, the
    // display is chosen later by choosePlatform.
    if (options.idleSeconds != 0 && (options.placement != PlacementFullScreen || options.platform == PlatformX11))
        return refuse(
            error,
            "--idle shows the saver full screen on Wayland: not with --root, --window, --window-id or --platform x11");
    if (options.idleSeconds != 0 && (options.install || options.uninstall))
        return refuse(error, "--idle watches and shows the saver: not with --install or --uninstall");
    return true;
}

// The arguments have been parsed already, so each option's value is where the grammar puts it.
std::vector<std::string> argumentsWithoutIdle(int argc, const char* const* argv)
{
    std::vector<std::string> kept;
    for (int i = 1; i < argc; i++) {
        const char* equals = nullptr;
        // An argument that isn't an option gets an empty name, which keeps optionName's need for a
        // leading dash and lets the argument be copied as it is.
        const std::string name = argv[i][0] == '-' && argv[i][1] ? optionName(argv[i], equals) : std::string();
        const bool valueFollows = !equals && takesValue(name.c_str());
        if (name == kIdleOption) {
            // "--idle 600" drops two arguments, "--idle=600" just one. From "--window-id 5 --idle
            // auto --fps", the result is "--window-id", "5", "--fps".
            i += valueFollows ? 1 : 0;
            continue;
        }
        kept.push_back(argv[i]);
        // The value is copied together with its option and not examined, so a value that happens
        // to read "--idle" isn't taken for the option.
        if (valueFollows && i + 1 < argc)
            kept.push_back(argv[++i]);
    }
    return kept;
}

bool readsKeyFile(const SaverOptions& options, bool daemonNamesWindow)
{
    // Saving and the settings window work on the stored values, so they read the file even when a
    // window was given; this test has to precede the placement ones.
    if (options.save || options.settings)
        return true;
    if (options.placement == PlacementWindowId)
        return false;
    // With no placement given, a window named by the daemon is used just as with --root, so both
    // count. PlacementWindow makes its own window and reads the file even when the daemon names
    // one.
    const bool daemonPlaces = options.placement == PlacementRoot || options.placement == PlacementFullScreen;
    return !(daemonPlaces && daemonNamesWindow);
}

// A window given is an X window; the saver's own window goes where the session is.
SaverPlatform choosePlatform(const SaverOptions& options, bool daemonNamesWindow, const char* waylandDisplay)
{
    // An explicit choice wins over the window rule below, even with --root or --window-id.
    if (options.platform != PlatformAutomatic)
        return options.platform;
    // The same condition as in readsKeyFile. The two have to stay alike, or a daemon's window
    // could be drawn on with the key file's settings.
    const bool daemonPlaces = options.placement == PlacementRoot || options.placement == PlacementFullScreen;
    if (options.placement == PlacementRoot || options.placement == PlacementWindowId
        || (daemonPlaces && daemonNamesWindow))
        return PlatformX11;
    // An empty variable counts as unset, the same as a null pointer.
    return waylandDisplay && *waylandDisplay ? PlatformWayland : PlatformX11;
}

void applySettingOptions(const SaverOptions& options, SaverSettings& settings)
{
    // Entries that weren't given are skipped, so settings keeps what it held for them. This has to
    // run after the key file has been read into settings, or the file's values would replace the
    // command line's.
    for (int i = 0; i < kSettingCount; i++) {
        if (options.settingGiven[i])
            setSettingNumber(settings, kSettingFields[i], options.settingValue[i]);
    }
}

// The usage keeps its lines as they print.
// clang-format off
std::string saverUsage(std::span<const PlatformName> platforms)
{
    std::string usage =
        "usage: taluvex [placement] [options]\n"
        "\n"
        "Placement (default: a full-screen window of its own; a key, a pointer move or\n"
        "the loss of the focus ends it):\n"
        "  --root                the window in $XSCREENSAVER_WINDOW, else the root window\n"
        "  --window-id ID        the window ID (decimal or 0x hex)\n"
        "  --window              an ordinary window; closing it or a key ends it\n"
        "  --geometry WxH        size of --window's window (default 800x600); only with --window\n"
        "With $XSCREENSAVER_WINDOW set and no placement, it draws on that window. On a window it does\n"
        "not own it reads no input and ends on SIGTERM, SIGINT or SIGHUP.\n"
        "\n"
        "Options (one or two dashes; the value as the next argument or after '='):\n"
        "  --platform NAME       the display system, " + platformList(platforms) + " (default: x11 on a window given,\n"
        "                        else wayland where $WAYLAND_DISPLAY is set and it is built in, else x11)\n"
        "  --display NAME        the X display (default: $DISPLAY)\n"
        "  --layer               on Wayland, an overlay layer surface over each output (where the\n"
        "                        compositor has the wlr layer shell: sway, Hyprland, KDE), as a\n"
        "                        locker's background runs; default: a full-screen toplevel\n"
        "  --delay US            least time between frames in microseconds (default 16667)\n"
        "  --pixel-size N        device pixels to a side of one frame pixel, 1.." TALUVEX_TEXT(TALUVEX_LARGEST_PIXEL_SIZE) ": the frames are drawn\n"
        "                        for a screen N times smaller and each pixel shown as an N x N block,\n"
        "                        centred; 0 (the default) follows the display's scale, Xft.dpi / 96\n"
        "                        rounded (at least 1), else the monitor's dots per inch from its size\n"
        "                        in millimetres the same way, 1 where neither is known; on Wayland\n"
        "                        the output's scale\n"
        "  --fps                 show the frame rate and the load (the share of the time not spent\n"
        "                        waiting for the next frame) in the bottom-left corner\n"
        "  --start-time T --clock-rate F  a simulated clock: T + floor(frames shown / F) seconds\n"
        "  --frames N            end after N frames, leaving the last one on the window; on Wayland,\n"
        "                        stop drawing after N frames and show the last one until the saver\n"
        "                        is ended (a key, a pointer move, a signal)\n"
        "  --idle SECONDS|auto   stay in the background and show the saver on every output after\n"
        "                        SECONDS without input, again after each time it ends; on Wayland\n"
        "                        (ext-idle-notify-v1, org_kde_kwin_idle or GNOME's idle monitor),\n"
        "                        never while a player holds the session from idling; SIGTERM, SIGINT\n"
        "                        or SIGHUP ends it and the saver it shows. auto: the time stored\n"
        "                        (IdleSeconds), else one that comes before the desktop blanks the\n"
        "                        screen (GNOME's idle-delay, KDE's screen locker timeout), following\n"
        "                        it as it changes, else 600\n"
        "  --save                write the effective settings (and --idle's time; auto takes the stored\n"
        "                        one out) to the key file and end\n"
        "  --install             add taluvex to your xscreensaver programs list (~/.xscreensaver,\n"
        "                        made from the system's list where you have none) and end\n"
        "  --uninstall           take it out of that list again and end\n"
        "  --settings            the settings window (GTK): every setting and a preview drawn as the\n"
        "                        saver draws (--geometry WxH sizes it, default " TALUVEX_TEXT(TALUVEX_PREVIEW_WIDTH) "x" TALUVEX_TEXT(TALUVEX_PREVIEW_HEIGHT) ");\n"
        "                        OK saves as --save does, Cancel or Escape leaves the file as it was\n"
        "  --version             print the version and end\n"
        "  --help                this text\n"
        "\n";
    // Shared by both paths in the text, so that the $XDG_CONFIG_HOME form and the ~/.config form
    // name the same folder and file.
    const std::string file = std::string(kKeyFileFolder) + "/" + kKeyFileName;
    usage += "Settings come from the defaults, then the key file ($XDG_CONFIG_HOME/" + file + ", else\n~/.config/"
             + file
             + "), then the options. On a window it is given (xscreensaver's\n"
               "$XSCREENSAVER_WINDOW, or --window-id as its preview passes) the key file is not read: the\n"
               "options and the defaults decide, as xscreensaver's settings show them. --save and\n"
               "--settings read it.\n"
               "\n"
               "Settings (default; the key file's [" TALUVEX_NAME "] group uses the names in brackets):\n";
    // The printed defaults come from a freshly constructed SaverSettings, so they follow a change
    // to its initial values without an edit here.
    const SaverSettings defaults;
    for (const SettingField& field : kSettingFields) {
        char line[128];
        // The name is padded to 22 characters to line up the defaults; a longer one pushes its own
        // line to the right. snprintf cuts a line that exceeds the buffer, and its newline would
        // then be lost.
        std::snprintf(line, sizeof line, "  --%-22s (%d) [%s]\n", field.option, settingNumber(defaults, field),
                      field.name);
        usage += line;
    }
    usage += "\n"
             "What to run, by desktop, once:\n"
             "  X with xscreensaver  " TALUVEX_PROGRAM " --install, then pick " TALUVEX_NAME
             " in xscreensaver-settings, and\n"
             "                       have xscreensaver's daemon start at log-in\n"
             "  GNOME, KDE Plasma    " TALUVEX_PROGRAM " --install: the watcher, " TALUVEX_PROGRAM
             " --idle auto, starts at each log-in\n"
             "  sway, Hyprland       exec " TALUVEX_PROGRAM " --idle auto in the compositor's configuration\n"
             "  anywhere             " TALUVEX_PROGRAM " shows it now, full screen, until a key or a pointer move\n"
             "More in man " TALUVEX_PROGRAM ".\n";
    return usage;
}
// clang-format on

std::string saverVersion()
{
    // The parts are joined at compile time as adjacent literals, so both macros must expand to
    // string literals. No newline is added.
    return TALUVEX_PROGRAM " " TALUVEX_VERSION;
}
