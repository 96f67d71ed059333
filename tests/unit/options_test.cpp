// The saver's command line: placements, pacing, clock and overlay options, every stored setting by
// its option, the single-dash and equals-sign forms, the refusals, and when the key file counts.
#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "host/options.h"
#include "resources/product.h"
#include "settings/settings.h"

namespace {

// The displays of the Linux saver, as its table names them.
constexpr PlatformName kLinuxPlatforms[] = {{PlatformWayland, "wayland"}, {PlatformX11, "x11"}};

// The strings behind the pointers stay the caller's and must live through the call. The list is
// taken by value, so adding to it here leaves the caller's own copy as it was.
bool parse(std::vector<const char*> arguments, SaverOptions& options, std::string& error,
           std::span<const PlatformName> platforms = kLinuxPlatforms)
{
    // The program name takes place 0, as in a real argv, so the options under test begin at index
    // 1.
    arguments.insert(arguments.begin(), "taluvex");
    return parseSaverOptions(static_cast<int>(arguments.size()), arguments.data(), platforms, options, error);
}

TEST(SaverOptions, NoArgumentsIsTheFullScreenWithDefaults)
{
    SaverOptions options;
    std::string error;
    // ASSERT ends the test on a refusal, since the checks below mean something only for an
    // accepted command line; the reason in error is printed with the failure.
    ASSERT_TRUE(parse({}, options, error)) << error;
    EXPECT_EQ(options.placement, PlacementFullScreen);
    EXPECT_EQ(options.delay, 16667);
    // 0 can only mean "not given" here and for frames below, because the parser refuses
    // --clock-rate 0 and --frames 0.
    EXPECT_EQ(options.simulatedRate, 0);
    EXPECT_EQ(options.frames, 0);
    EXPECT_FALSE(options.save);
    EXPECT_FALSE(options.help);
    EXPECT_FALSE(options.version);
    EXPECT_FALSE(options.showFrameRate);
    EXPECT_FALSE(options.layer);
    EXPECT_TRUE(options.display.empty());
    SaverSettings settings;
    applySettingOptions(options, settings);
    // The comparison is byte for byte over the whole struct. It holds only while saverSettings
    // still has its defaults, so a test that changes that global has to put it back.
    EXPECT_EQ(std::memcmp(&settings, &saverSettings, sizeof settings), 0);
}

TEST(SaverOptions, PlacementsInBothDashForms)
{
    for (const char* dashes : {"-", "--"}) {
        SCOPED_TRACE(dashes);
        SaverOptions options;
        std::string error;
        // Named strings keep the characters alive while the c_str() pointers to them are used in
        // the calls below.
        const std::string root = std::string(dashes) + "root", id = std::string(dashes) + "window-id";
        ASSERT_TRUE(parse({root.c_str()}, options, error)) << error;
        EXPECT_EQ(options.placement, PlacementRoot);
        // options still holds PlacementRoot from the call above, so this also checks that a later
        // parse replaces the placement an earlier one left. The id is hexadecimal because of its
        // 0x.
        ASSERT_TRUE(parse({id.c_str(), "0x2a00001"}, options, error)) << error;
        EXPECT_EQ(options.placement, PlacementWindowId);
        EXPECT_EQ(options.windowId, 0x2a00001u);
        // Without 0x the id is read as decimal: 4194305 is 0x400001.
        ASSERT_TRUE(parse({id.c_str(), "4194305"}, options, error)) << error;
        EXPECT_EQ(options.windowId, 4194305u);
    }
    SaverOptions options;
    std::string error;
    // --geometry needs --window or --settings beside it; alone it is refused. The number before
    // the x is the width.
    ASSERT_TRUE(parse({"--window", "--geometry", "640x480"}, options, error)) << error;
    EXPECT_EQ(options.placement, PlacementWindow);
    EXPECT_EQ(options.windowWidth, 640);
    EXPECT_EQ(options.windowHeight, 480);
}

// The settings window's preview is the size --geometry gives, else its own default, whatever the
// default of --window's window.
TEST(SaverOptions, SettingsPreviewSize)
{
    struct Case {
        std::vector<const char*> arguments;
        int width, height;
    };
    // The third row puts the size before -settings, so the default preview size must not overwrite
    // one already given. The last row shows that clock and frame options may accompany --settings
    // and leave the size alone.
    const Case cases[] = {
        {{"--settings"}, TALUVEX_PREVIEW_WIDTH, TALUVEX_PREVIEW_HEIGHT},
        {{"--settings", "--geometry", "400x300"}, 400, 300},
        {{"-geometry=64x48", "-settings"}, 64, 48},
        {{"--settings", "--clock-rate", "30", "--start-time", "5", "--frames", "9"},
         TALUVEX_PREVIEW_WIDTH,
         TALUVEX_PREVIEW_HEIGHT},
    };
    for (const Case& c : cases) {
        SaverOptions options;
        std::string error;
        ASSERT_TRUE(parse(c.arguments, options, error)) << error;
        EXPECT_TRUE(options.settings);
        // --settings is a flag of its own and not a placement, so the placement keeps its default.
        // Naming another placement beside it is refused.
        EXPECT_EQ(options.placement, PlacementFullScreen);
        EXPECT_EQ(options.windowWidth, c.width);
        EXPECT_EQ(options.windowHeight, c.height);
    }
}

TEST(SaverOptions, ClockPacingAndRequests)
{
    SaverOptions options;
    std::string error;
    // The requests stand in the middle on purpose: -help and --version do not end the parse, so
    // -fps, -display and --layer after them must still be taken.
    ASSERT_TRUE(parse({"-delay", "0", "--start-time", "1000", "--clock-rate", "30", "--frames", "7", "--save", "-help",
                       "-fps", "--version", "-display", ":3", "--layer"},
                      options, error))
        << error;
    // 0 is a real value for the delay, unlike for the clock rate and the frame count, where it is
    // refused.
    EXPECT_EQ(options.delay, 0);
    EXPECT_EQ(options.startTime, 1000);
    EXPECT_EQ(options.simulatedRate, 30);
    EXPECT_EQ(options.frames, 7);
    EXPECT_TRUE(options.save);
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(options.showFrameRate);
    EXPECT_TRUE(options.version);
    EXPECT_TRUE(options.layer);
    EXPECT_EQ(options.display, ":3");
}

// --name=value and -name=value mean what --name value means, for every kind of value.
TEST(SaverOptions, ValueAfterAnEqualsSign)
{
    // Both lists of a row must parse to the same options; joined uses the equals sign and apart
    // gives the value as its own argument.
    struct Case {
        std::vector<const char*> joined;
        std::vector<const char*> apart;
    };
    // Only the first equals sign separates name from value, so --display==weird gives the display
    // "=weird". In -zoom=-7 the value itself starts with a dash and must not be taken for an
    // option.
    const Case cases[] = {
        {{"--quality=300"}, {"--quality", "300"}},
        {{"-zoom=-7"}, {"-zoom", "-7"}},
        {{"--delay=0", "--frames=9"}, {"--delay", "0", "--frames", "9"}},
        {{"--start-time=5", "-clock-rate=2"}, {"--start-time", "5", "-clock-rate", "2"}},
        {{"--window-id=0x2a"}, {"--window-id", "0x2a"}},
        {{"--window", "--geometry=300x200"}, {"--window", "--geometry", "300x200"}},
        {{"-display=host:1.0"}, {"--display", "host:1.0"}},
        {{"--display==weird"}, {"--display", "=weird"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined[0]);
        SaverOptions joined, apart;
        std::string error;
        ASSERT_TRUE(parse(c.joined, joined, error)) << error;
        ASSERT_TRUE(parse(c.apart, apart, error)) << error;
        EXPECT_EQ(joined.placement, apart.placement);
        EXPECT_EQ(joined.windowId, apart.windowId);
        EXPECT_EQ(joined.windowWidth, apart.windowWidth);
        EXPECT_EQ(joined.windowHeight, apart.windowHeight);
        EXPECT_EQ(joined.delay, apart.delay);
        EXPECT_EQ(joined.startTime, apart.startTime);
        EXPECT_EQ(joined.simulatedRate, apart.simulatedRate);
        EXPECT_EQ(joined.frames, apart.frames);
        EXPECT_EQ(joined.display, apart.display);
        // The whole arrays are compared, so entries for settings that were not named must also be
        // equal in both results, which needs them to start from fixed values.
        EXPECT_EQ(std::memcmp(joined.settingGiven, apart.settingGiven, sizeof joined.settingGiven), 0);
        EXPECT_EQ(std::memcmp(joined.settingValue, apart.settingValue, sizeof joined.settingValue), 0);
    }
    SaverOptions options;
    std::string error;
    // The rows above would also pass if both forms lost their value in the same way, so two
    // results are checked against plain numbers here.
    ASSERT_TRUE(parse({"--quality=300", "--window-id=0x2a"}, options, error)) << error;
    // findSettingOption gives the field's place in kSettingFields, and the distance from the start
    // of that table is the index into settingValue. The two must therefore keep the same order.
    EXPECT_EQ(options.settingValue[findSettingOption("quality") - kSettingFields], 300);
    EXPECT_EQ(options.windowId, 0x2au);
}

// Each stored setting has its option, in both dash forms; the value is stored as a loaded value is.
TEST(SaverOptions, EverySettingByItsOption)
{
    // Going through the table itself means that a field added to it is tested without a change
    // here.
    for (const SettingField& field : kSettingFields) {
        SCOPED_TRACE(field.option);
        for (const char* dashes : {"-", "--"}) {
            const std::string option = std::string(dashes) + field.option;
            SaverOptions options;
            std::string error;
            // -3 looks like an option but follows one that needs a value, so it must be read as
            // that value.
            ASSERT_TRUE(parse({option.c_str(), "-3"}, options, error)) << error;
            SaverSettings settings;
            applySettingOptions(options, settings);
            // A switch holds only 0 or 1, so the nonzero -3 becomes 1; a field of another kind
            // keeps -3.
            EXPECT_EQ(settingNumber(settings, field), field.kind == SettingKindSwitch ? 1 : -3);
        }
    }
    SaverOptions options;
    std::string error;
    // 32767 is the largest value taken, as 32768 is refused. The zero for --on-3d shows that a
    // setting given as 0 is applied and not mistaken for one left out.
    ASSERT_TRUE(parse({"--quality", "300", "-zoom", "32767", "--on-3d", "0", "--on-color", "1"}, options, error));
    SaverSettings settings;
    applySettingOptions(options, settings);
    EXPECT_EQ(settings.quality.value, 300);
    EXPECT_EQ(settings.zoom.value, 32767);
    EXPECT_EQ(settings.on3D, 0);
    EXPECT_EQ(settings.onColor, 1);
    // Brightness was not named, so it keeps its default.
    EXPECT_EQ(settings.brightness.value, 250);
}

// The command line goes over what was there before (the key file's values).
TEST(SaverOptions, CommandLineOverridesOnlyWhatItNames)
{
    SaverOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--zoom", "50"}, options, error));
    SaverSettings settings;
    // These stand for values loaded from the key file. They must be in place before
    // applySettingOptions runs, since whatever is written last wins: zoom goes from 90 to 50,
    // while quality was not named and stays 120.
    settings.quality.value = 120;
    settings.zoom.value = 90;
    applySettingOptions(options, settings);
    EXPECT_EQ(settings.quality.value, 120);
    EXPECT_EQ(settings.zoom.value, 50);
}

// One command line that must fail, with a piece of the message that tells which rule refused it.
struct RefusedCase {
    std::vector<const char*> arguments;
    const char* says; // part of the one-line reason
};

TEST(SaverOptions, Refusals)
{
    // A missing value "needs a value", while an empty one, as in --quality=, is a bad value and
    // gets "takes". The space after an unknown name shows that it is reported without its =3.
    // --fps takes no value, so the 30 after it is a stray argument. The placement rules look at
    // the whole line: a --root after --window --geometry replaces the window and makes the size
    // wrong. 0x100000000 is the first id too large for 32 bits.
    const RefusedCase cases[] = {
        {{"--bogus"}, "unknown option --bogus "},
        {{"-bogus", "3"}, "unknown option -bogus "},
        {{"--bogus=3"}, "unknown option --bogus "},
        {{"---root"}, "unknown option ---root "},
        {{"--"}, "unknown option -- "},
        {{"--root=1"}, "--root takes no value"},
        {{"-fps=1"}, "-fps takes no value"},
        {{"--layer=1"}, "--layer takes no value"},
        {{"--fps", "30"}, "unexpected argument '30'"},
        {{"root"}, "unexpected argument"},
        {{"-"}, "unexpected argument"},
        {{"--quality"}, "--quality needs a value"},
        {{"-display"}, "-display needs a value"},
        {{"--display="}, "--display takes"},
        {{"--quality="}, "--quality takes"},
        {{"--quality", "abc"}, "--quality takes"},
        {{"--quality", "12x"}, "--quality takes"},
        {{"--quality", ""}, "--quality takes"},
        {{"--quality", "32768"}, "--quality takes"},
        {{"--zoom", "-32769"}, "--zoom takes"},
        {{"--zoom", "+5"}, "--zoom takes"},
        {{"--window-id", "0"}, "--window-id takes"},
        {{"--window-id", "0x"}, "--window-id takes"},
        {{"--window-id", "0x-5"}, "--window-id takes"},
        {{"--window-id", "-5"}, "--window-id takes"},
        {{"--window-id", "0x100000000"}, "--window-id takes"},
        {{"--window-id", "12g"}, "--window-id takes"},
        {{"--geometry", "800"}, "--geometry takes"},
        {{"--geometry", "1x600"}, "--geometry takes"},
        {{"--geometry", "800x99999"}, "--geometry takes"},
        {{"--geometry", "640x480"}, "--geometry sizes only the window of --window"},
        {{"--window-id", "5", "--geometry", "640x480"}, "--geometry sizes only"},
        {{"--window", "--geometry", "640x480", "--root"}, "--geometry sizes only"},
        {{"--delay", "-1"}, "--delay takes"},
        {{"--delay", "10000001"}, "--delay takes"},
        {{"--clock-rate", "0"}, "--clock-rate takes"},
        {{"--frames", "0"}, "--frames takes"},
        {{"--start-time", "5"}, "--start-time and --clock-rate go together"},
        {{"--clock-rate", "30"}, "go together"},
        {{"--pixel-size", "9"}, "--pixel-size takes a size 1..8 or 0 for automatic"},
        {{"--pixel-size", "-1"}, "--pixel-size takes"},
        {{"--pixel-size", "2x"}, "--pixel-size takes"},
        {{"--pixel-size"}, "--pixel-size needs a value"},
        {{"--idle", "0"}, "--idle takes seconds 1..86400 or auto"},
        {{"--idle", "Auto"}, "--idle takes seconds 1..86400 or auto, not 'Auto'"},
        {{"--idle", "86401"}, "--idle takes"},
        {{"--idle"}, "--idle needs a value"},
        {{"--idle", "60", "--root"}, "--idle shows the saver full screen on Wayland"},
        {{"--window", "--idle", "60"}, "--idle shows"},
        {{"--idle", "60", "--window-id", "5"}, "--idle shows"},
        {{"--idle", "60", "--platform", "x11"}, "--idle shows"},
        {{"--idle", "60", "--install"}, "--idle watches and shows the saver: not with --install"},
        {{"-idle=60", "--uninstall"}, "--idle watches"},
        {{"--settings", "--save"}, "--settings opens the settings window: not with --save"},
        {{"--settings", "--install"}, "--settings opens"},
        {{"--uninstall", "--settings"}, "--settings opens"},
        {{"--settings", "--idle", "60"}, "--settings opens"},
        {{"--settings", "--layer"}, "--settings opens"},
        {{"--settings", "--root"}, "--settings opens"},
        {{"--window", "--settings"}, "--settings opens"},
        {{"--settings", "--window-id", "5"}, "--settings opens"},
        {{"--settings=1"}, "--settings takes no value"},
        {{"--settings", "--geometry", "1x9"}, "--geometry takes"},
    };
    // Options and error are new for each row, so nothing left by one refusal can satisfy the next.
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.says);
        SaverOptions options;
        std::string error;
        EXPECT_FALSE(parse(c.arguments, options, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        // The reason has to stay on one line, even where it quotes the argument.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// The pixel size in both forms, 0 as automatic; not given, it stays unset so the key file decides.
TEST(SaverOptions, PixelSize)
{
    struct Case {
        std::vector<const char*> arguments;
        int32_t size;
    };
    // -1 is the unset state and cannot be typed, since --pixel-size -1 is refused; that keeps "not
    // given" apart from 0, which asks for automatic. When the option is repeated the last one
    // counts, so 2 then 4 gives 4.
    const Case cases[] = {
        {{}, -1},
        {{"--pixel-size", "1"}, 1},
        {{"-pixel-size=3"}, 3},
        {{"--pixel-size", "8"}, 8},
        {{"--root", "--pixel-size", "0"}, 0},
        {{"--pixel-size", "2", "--pixel-size", "4"}, 4},
    };
    for (const Case& c : cases) {
        SaverOptions options;
        std::string error;
        ASSERT_TRUE(parse(c.arguments, options, error)) << error;
        EXPECT_EQ(options.pixelSize, c.size);
    }
}

// The key file counts on the saver's own runs, for --save and for the settings window, never on a
// window it is given: the
// daemon's (its $XSCREENSAVER_WINDOW with --root or no placement) or one named by --window-id.
TEST(SaverOptions, KeyFileOnlyOnItsOwnRuns)
{
    // daemonNamesWindow stands for the environment naming a window, so the test does not have to
    // set the variable itself.
    struct Case {
        std::vector<const char*> arguments;
        bool daemonNamesWindow;
        bool reads;
    };
    // --window makes the saver's own window, so the daemon's is ignored and the file is read. With
    // --root or no placement the daemon's window is used and the file is not. --save turns the
    // answer to true even beside --window-id or a daemon's window.
    const Case cases[] = {
        {{}, false, true},
        {{"--root"}, false, true},
        {{"--window"}, false, true},
        {{"--window"}, true, true},
        {{"--root"}, true, false},
        {{}, true, false},
        {{"--window-id", "0x2a"}, false, false},
        {{"--window-id", "0x2a"}, true, false},
        {{"--window-id", "0x2a", "--save"}, false, true},
        {{"--root", "--save"}, true, true},
        {{"--settings"}, false, true},
        {{"--settings"}, true, true},
    };
    for (const Case& c : cases) {
        // The empty check comes first because arguments[0] does not exist for a row without
        // arguments.
        SCOPED_TRACE(testing::Message() << (c.arguments.empty() ? "(none)" : c.arguments[0]) << " daemon "
                                        << c.daemonNamesWindow);
        SaverOptions options;
        std::string error;
        ASSERT_TRUE(parse(c.arguments, options, error)) << error;
        EXPECT_EQ(readsKeyFile(options, c.daemonNamesWindow), c.reads);
    }
}

// A window given means X11; the saver's own window goes to Wayland where the session names a
// compositor; --platform overrides both, and takes only the names of the displays given.
TEST(SaverOptions, PlatformFromThePlacementAndTheSession)
{
    // waylandDisplay is the value of WAYLAND_DISPLAY; nullptr means the variable is not set.
    struct Case {
        std::vector<const char*> arguments;
        bool daemonNamesWindow;
        const char* waylandDisplay;
        SaverPlatform platform;
    };
    // An empty WAYLAND_DISPLAY counts as unset, so the second row gives X11. --root goes to X11
    // even without a daemon's window. In the last row --platform wins although the placement, the
    // daemon and the session all point to X11.
    const Case cases[] = {
        {{}, false, nullptr, PlatformX11},
        {{}, false, "", PlatformX11},
        {{}, false, "wayland-0", PlatformWayland},
        {{"--window"}, false, "wayland-0", PlatformWayland},
        {{"--window"}, true, "wayland-0", PlatformWayland},
        {{}, true, "wayland-0", PlatformX11},
        {{"--root"}, false, "wayland-0", PlatformX11},
        {{"--window-id", "0x2a"}, false, "wayland-0", PlatformX11},
        {{"--platform", "x11"}, false, "wayland-0", PlatformX11},
        {{"--platform=wayland"}, false, nullptr, PlatformWayland},
        {{"--root", "--platform", "wayland"}, true, nullptr, PlatformWayland},
    };
    for (const Case& c : cases) {
        // The trace prints "unset" for nullptr, which keeps that row apart from the one with an
        // empty string.
        SCOPED_TRACE(testing::Message() << (c.arguments.empty() ? "(none)" : c.arguments[0]) << " daemon "
                                        << c.daemonNamesWindow << " WAYLAND_DISPLAY "
                                        << (c.waylandDisplay ? c.waylandDisplay : "unset"));
        SaverOptions options;
        std::string error;
        ASSERT_TRUE(parse(c.arguments, options, error)) << error;
        EXPECT_EQ(choosePlatform(options, c.daemonNamesWindow, c.waylandDisplay), c.platform);
    }
    // Names must match whole and in the same case. "automatic" is refused as well:
    // PlatformAutomatic is what stands when no platform was chosen, not a name to type.
    for (const char* refused : {"X11", "automatic", "", "wayland0"}) {
        SaverOptions options;
        std::string error;
        EXPECT_FALSE(parse({"--platform", refused}, options, error)) << refused;
        // The full message is compared, so the refused word must appear unchanged between the
        // quotes; for the empty name it ends in ''.
        EXPECT_EQ(error, std::string("--platform takes wayland or x11, not '") + refused + "'");
    }
}

// --platform's names, its refusal and the usage's list are the displays' own, in their order: a
// display the program is not built with is refused, one more is taken.
TEST(SaverOptions, PlatformNamesComeFromTheDisplays)
{
    constexpr PlatformName kOne[] = {{PlatformX11, "x11"}};
    // Two names may lead to the same platform. "other" shows that a name is taken because the
    // table holds it, without a new enum value.
    constexpr PlatformName kThree[] = {{PlatformX11, "x11"}, {PlatformWayland, "wayland"}, {PlatformWayland, "other"}};
    // In words the names follow the table's order, with commas between them and "or" before the
    // last. A single name stands alone, and an empty table gives "none".
    const struct {
        std::span<const PlatformName> platforms;
        const char* named;
        bool taken;
        SaverPlatform platform;
        const char* words; // the list in the refusal and the usage
    } cases[] = {
        {kOne, "x11", true, PlatformX11, "x11"},
        {kOne, "wayland", false, PlatformAutomatic, "x11"},
        {kThree, "other", true, PlatformWayland, "x11, wayland or other"},
        {kThree, "wayland", true, PlatformWayland, "x11, wayland or other"},
        {kThree, "weston", false, PlatformAutomatic, "x11, wayland or other"},
        {{}, "x11", false, PlatformAutomatic, "none"},
    };
    for (const auto& c : cases) {
        SaverOptions options;
        std::string error;
        // The row's own table replaces the helper's default one. A refusal is an expected result
        // here, so the return value is compared with taken instead of being asserted true.
        EXPECT_EQ(parse({"--platform", c.named}, options, error, c.platforms), c.taken) << c.named << " " << c.words;
        // After a refused name the platform must still be PlatformAutomatic.
        EXPECT_EQ(options.platform, c.platform) << c.named << " " << c.words;
        if (!c.taken) {
            EXPECT_EQ(error, std::string("--platform takes ") + c.words + ", not '" + c.named + "'");
        }
        // The text before and after the list is part of the search, so a usage that names more or
        // fewer displays than the table does not match.
        EXPECT_NE(saverUsage(c.platforms).find(std::string("the display system, ") + c.words + " (default"),
                  std::string::npos)
            << c.words;
    }
}

// Every option the saver takes is in --help, and the help says when the key file is not read.
// The saver the watcher starts gets every argument but the watcher's own, in each form it takes.
TEST(SaverOptions, TheSaverUnderTheWatcherGetsAllButIdle)
{
    // saver is the expected result, without the program name.
    struct Case {
        std::vector<const char*> arguments;
        std::vector<std::string> saver;
    };
    // In the fourth row the first --idle is the value of --display and stays; only the second one
    // goes, together with its 5. Dropping arguments by their text alone would fail there, so the
    // function has to know which options take a value.
    const Case cases[] = {
        {{"--idle", "600"}, {}},
        {{"--idle=600", "--quality", "300"}, {"--quality", "300"}},
        {{"-quality", "300", "-idle", "5", "--fps"}, {"-quality", "300", "--fps"}},
        {{"--display", "--idle", "--idle", "5"}, {"--display", "--idle"}},
        {{"--layer", "--on-color=1", "--idle", "5", "--pixel-size", "2"},
         {"--layer", "--on-color=1", "--pixel-size", "2"}},
        {{"--idle", "auto", "--fps"}, {"--fps"}},
        {{"--idle=auto"}, {}},
    };
    for (const Case& c : cases) {
        SaverOptions options;
        std::string error;
        // The row is const and the program name is added further down, so the test works on a
        // copy. parse adds the name to its own copy, which is why the list still lacks it
        // afterwards.
        std::vector<const char*> arguments = c.arguments;
        EXPECT_TRUE(parse(arguments, options, error)) << error;
        // Both a number of seconds and auto must leave something other than 0, and a typed 0 is
        // refused.
        EXPECT_NE(options.idleSeconds, 0);
        // argumentsWithoutIdle takes a full argv, so the program name has to be at the front; it
        // must not come back in the result.
        arguments.insert(arguments.begin(), "taluvex");
        EXPECT_EQ(argumentsWithoutIdle(static_cast<int>(arguments.size()), arguments.data()), c.saver);
    }
}

TEST(SaverOptions, HelpListsEveryOption)
{
    const std::string usage = saverUsage(kLinuxPlatforms);
    // Each row is a complete command line the parser accepts, so options that cannot stand alone
    // bring their partner, such as --start-time with --clock-rate. The list is kept by hand: a new
    // option is checked only once it has a row here.
    const std::vector<std::vector<const char*>> options = {
        {"--root"},
        {"--window-id", "5"},
        {"--window", "--geometry", "9x9"},
        {"--display", ":1"},
        {"--delay", "1"},
        {"--fps"},
        {"--start-time", "1", "--clock-rate", "1"},
        {"--frames", "1"},
        {"--pixel-size", "2"},
        {"--idle", "60"},
        {"--idle", "auto", "--save"},
        {"--save"},
        {"--settings", "--geometry", "9x9"},
        {"--version"},
        {"--help"},
    };
    for (const std::vector<const char*>& arguments : options) {
        SaverOptions parsed;
        std::string error;
        EXPECT_TRUE(parse(arguments, parsed, error)) << error;
        for (const char* word : arguments) {
            // Values such as 5 or auto are skipped; only words with a dash are looked up in the
            // help.
            if (word[0] == '-') {
                // The space after the name keeps --window from being found inside --window-id.
                EXPECT_NE(usage.find(std::string(word) + " "), std::string::npos) << word;
            }
        }
    }
    // This is a piece of the help's own wording, so a change to that sentence, even to where its
    // lines break, has to be made here too.
    EXPECT_NE(usage.find("--window-id as its preview passes) the key file is not read"), std::string::npos);
    // The two literals are joined when compiling, which needs TALUVEX_VERSION to be a string
    // literal.
    EXPECT_EQ(saverVersion(), "taluvex " TALUVEX_VERSION);
}

TEST(SaverOptions, HelpListsEverySetting)
{
    const std::string usage = saverUsage(kLinuxPlatforms);
    for (const SettingField& field : kSettingFields) {
        // The option comes from the settings table, and the space after it stops a longer option
        // with the same beginning from passing for it.
        EXPECT_NE(usage.find(std::string("--") + field.option + " "), std::string::npos) << field.option;
        // The help also shows the field's stored name in square brackets; the brackets make the
        // search match the whole name and not a part of another.
        EXPECT_NE(usage.find(std::string("[") + field.name + "]"), std::string::npos) << field.name;
    }
}

} // namespace
