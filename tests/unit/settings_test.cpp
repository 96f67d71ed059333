// The built-in defaults, and spin walks from each default to both ends of its range.
#include <gtest/gtest.h>

#include "settings/dialog.h"
#include "settings/settings.h"

namespace {

// One spin setting as it must come out of a fresh record, with the steps from its default to each end.
struct RangeCase {
    const char* name;
    SettingRange SaverSettings::*field;
    SettingRange expected;
    int stepsUp;
    int stepsDown;
};

const RangeCase kRanges[] = {
    {"lifeTimeOneFig", &SaverSettings::lifeTimeOneFig, {200, 0, 800, 20}, 30, 10},
    {"countStepMorphing", &SaverSettings::countStepMorphing, {200, 0, 800, 20}, 30, 10},
    {"zoom", &SaverSettings::zoom, {80, 10, 100, 10}, 2, 7},
    {"quality", &SaverSettings::quality, {40, 10, 300, 5}, 52, 6},
    {"brightness", &SaverSettings::brightness, {250, 10, 250, 10}, 0, 24},
    {"countNotReplay", &SaverSettings::countNotReplay, {5, 0, 25, 1}, 20, 5},
    {"intensityDeformation", &SaverSettings::intensityDeformation, {5, 1, 10, 1}, 5, 4},
};

// Steps until the value stops moving; returns how many steps moved it.
int walk(SettingRange& setting, StepDirection direction)
{
    int moves = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        int16_t before = setting.value;
        stepSetting(setting, direction);
        if (setting.value == before)
            break;
        ++moves;
    }
    return moves;
}

// Runs first and touches nothing: the process-wide record starts at the defaults.
TEST(Settings, ProcessRecordStartsAtDefaults)
{
    EXPECT_EQ(saverSettings.quality.value, 40);
    EXPECT_EQ(saverSettings.brightness.value, 250);
    EXPECT_EQ(saverSettings.priorityThread, 2);
    EXPECT_EQ(saverSettings.res, 0);
    EXPECT_EQ(saverSettings.on3D, 1);
    EXPECT_EQ(saverSettings.onColor, 0);
}

TEST(Settings, FreshRecordHoldsTheDefaults)
{
    const SaverSettings fresh;
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.name);
        const SettingRange& got = fresh.*c.field;
        EXPECT_EQ(got.value, c.expected.value);
        EXPECT_EQ(got.minimum, c.expected.minimum);
        EXPECT_EQ(got.maximum, c.expected.maximum);
        EXPECT_EQ(got.step, c.expected.step);
    }
    EXPECT_EQ(fresh.priorityThread, 2);
    EXPECT_EQ(fresh.res, 0);
    EXPECT_EQ(fresh.on3D, 1);
    EXPECT_EQ(fresh.onColor, 0);
}

TEST(Settings, StepsFromEachDefaultReachBothEndsExactly)
{
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.name);
        SettingRange up = SaverSettings{}.*c.field;
        EXPECT_EQ(walk(up, StepUp), c.stepsUp);
        EXPECT_EQ(up.value, c.expected.maximum);

        SettingRange down = SaverSettings{}.*c.field;
        EXPECT_EQ(walk(down, StepDown), c.stepsDown);
        EXPECT_EQ(down.value, c.expected.minimum);

        EXPECT_EQ(down.minimum, c.expected.minimum);
        EXPECT_EQ(down.maximum, c.expected.maximum);
        EXPECT_EQ(down.step, c.expected.step);
    }
}

} // namespace
