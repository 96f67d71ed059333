// The saver's command line: placements, pacing and clock options, every stored setting by its
// option, the single-dash forms, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/options.h"
#include "settings/settings.h"

namespace {

bool parse(std::vector<const char*> arguments, SaverOptions& options, std::string& error)
{
    arguments.insert(arguments.begin(), "taluvex");
    return parseSaverOptions(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

TEST(SaverOptions, NoArgumentsIsTheFullScreenWithDefaults)
{
    SaverOptions options;
    std::string error;
    ASSERT_TRUE(parse({}, options, error)) << error;
    EXPECT_EQ(options.placement, PlacementFullScreen);
    EXPECT_EQ(options.delay, 16667);
    EXPECT_EQ(options.simulatedRate, 0);
    EXPECT_EQ(options.frames, 0);
    EXPECT_FALSE(options.save);
    EXPECT_FALSE(options.help);
    SaverSettings settings;
    applySettingOptions(options, settings);
    EXPECT_EQ(std::memcmp(&settings, &saverSettings, sizeof settings), 0);
}

TEST(SaverOptions, PlacementsInBothDashForms)
{
    for (const char* dashes : {"-", "--"}) {
        SCOPED_TRACE(dashes);
        SaverOptions options;
        std::string error;
        const std::string root = std::string(dashes) + "root", id = std::string(dashes) + "window-id";
        ASSERT_TRUE(parse({root.c_str()}, options, error)) << error;
        EXPECT_EQ(options.placement, PlacementRoot);
        ASSERT_TRUE(parse({id.c_str(), "0x2a00001"}, options, error)) << error;
        EXPECT_EQ(options.placement, PlacementWindowId);
        EXPECT_EQ(options.windowId, 0x2a00001u);
        ASSERT_TRUE(parse({id.c_str(), "4194305"}, options, error)) << error;
        EXPECT_EQ(options.windowId, 4194305u);
    }
    SaverOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--window", "--geometry", "640x480"}, options, error)) << error;
    EXPECT_EQ(options.placement, PlacementWindow);
    EXPECT_EQ(options.windowWidth, 640);
    EXPECT_EQ(options.windowHeight, 480);
}

TEST(SaverOptions, ClockPacingAndRequests)
{
    SaverOptions options;
    std::string error;
    ASSERT_TRUE(parse({"-delay", "0", "--start-time", "1000", "--fps", "30", "--frames", "7", "--save", "-help"},
                      options, error))
        << error;
    EXPECT_EQ(options.delay, 0);
    EXPECT_EQ(options.startTime, 1000);
    EXPECT_EQ(options.simulatedRate, 30);
    EXPECT_EQ(options.frames, 7);
    EXPECT_TRUE(options.save);
    EXPECT_TRUE(options.help);
}

// Each stored setting has its option, in both dash forms; the value is stored as a loaded value is.
TEST(SaverOptions, EverySettingByItsOption)
{
    for (const SettingField& field : kSettingFields) {
        SCOPED_TRACE(field.option);
        for (const char* dashes : {"-", "--"}) {
            const std::string option = std::string(dashes) + field.option;
            SaverOptions options;
            std::string error;
            ASSERT_TRUE(parse({option.c_str(), "-3"}, options, error)) << error;
            SaverSettings settings;
            applySettingOptions(options, settings);
            EXPECT_EQ(settingNumber(settings, field), field.kind == SettingKindSwitch ? 1 : -3);
        }
    }
    SaverOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--quality", "300", "-zoom", "32767", "--on-3d", "0", "--on-color", "1"}, options, error));
    SaverSettings settings;
    applySettingOptions(options, settings);
    EXPECT_EQ(settings.quality.value, 300);
    EXPECT_EQ(settings.zoom.value, 32767);
    EXPECT_EQ(settings.on3D, 0);
    EXPECT_EQ(settings.onColor, 1);
    EXPECT_EQ(settings.brightness.value, 250);
}

// The command line goes over what was there before (the key file's values).
TEST(SaverOptions, CommandLineOverridesOnlyWhatItNames)
{
    SaverOptions options;
    std::string error;
    ASSERT_TRUE(parse({"--zoom", "50"}, options, error));
    SaverSettings settings;
    settings.quality.value = 120;
    settings.zoom.value = 90;
    applySettingOptions(options, settings);
    EXPECT_EQ(settings.quality.value, 120);
    EXPECT_EQ(settings.zoom.value, 50);
}

struct RefusedCase {
    std::vector<const char*> arguments;
    const char* says; // part of the one-line reason
};

TEST(SaverOptions, Refusals)
{
    const RefusedCase cases[] = {
        {{"--bogus"}, "unknown option 'bogus'"},
        {{"---root"}, "unknown option"},
        {{"root"}, "unexpected argument"},
        {{"-"}, "unexpected argument"},
        {{"--quality"}, "needs a value"},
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
        {{"--delay", "-1"}, "--delay takes"},
        {{"--delay", "10000001"}, "--delay takes"},
        {{"--fps", "0"}, "--fps takes"},
        {{"--frames", "0"}, "--frames takes"},
        {{"--start-time", "5"}, "go together"},
        {{"--fps", "30"}, "go together"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.says);
        SaverOptions options;
        std::string error;
        EXPECT_FALSE(parse(c.arguments, options, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(SaverOptions, HelpListsEverySetting)
{
    const std::string usage = saverUsage();
    for (const SettingField& field : kSettingFields) {
        EXPECT_NE(usage.find(std::string("--") + field.option + " "), std::string::npos) << field.option;
        EXPECT_NE(usage.find(std::string("[") + field.name + "]"), std::string::npos) << field.name;
    }
}

} // namespace
