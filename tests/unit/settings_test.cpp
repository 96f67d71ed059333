// The built-in defaults, and spin walks from each default to both ends of its range.
#include <gtest/gtest.h>

#include "settings/dialog.h"
#include "settings/settings.h"

namespace {

// One spin setting as it must come out of a fresh record, with the steps from its default to each end.
struct RangeCase {
    const char* name;
    // A pointer to a member rather than to a record, so one row serves both a const record and a
    // fresh temporary through the .* operator.
    SettingRange SaverSettings::*field;
    SettingRange expected;
    int stepsUp;
    int stepsDown;
};

// Each range lists value, minimum, maximum and step, and each default lies a whole number of steps
// from both ends: quality goes up (300 - 40) / 5 = 52 times and down (40 - 10) / 5 = 6 times.
// Brightness starts at its maximum, hence 0 steps up.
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
    // The guard ends the walk if stepping ever wrapped round or swung between values instead of
    // stopping at a bound.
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
        // This copies the range out of a temporary record, so the walk down starts from the
        // default again and not from where the walk up ended.
        SettingRange up = SaverSettings{}.*c.field;
        EXPECT_EQ(walk(up, StepUp), c.stepsUp);
        EXPECT_EQ(up.value, c.expected.maximum);

        SettingRange down = SaverSettings{}.*c.field;
        EXPECT_EQ(walk(down, StepDown), c.stepsDown);
        EXPECT_EQ(down.value, c.expected.minimum);

        // stepSetting gets the whole range by reference, so the walk must also be shown to leave
        // its bounds and step alone.
        EXPECT_EQ(down.minimum, c.expected.minimum);
        EXPECT_EQ(down.maximum, c.expected.maximum);
        EXPECT_EQ(down.step, c.expected.step);
    }
}

} // namespace

// The table of stored settings, checked against names written out here on their own: a name, an
// option or a write place mistyped in the table fails, and each row reaches the field it names.
TEST(SettingTable, NamesOptionsAndFields)
{
    struct Row {
        const char* name;
        const char* option;
        // The place in the saving order, which differs from the row's own place: LifeTimeOneFig is
        // row 0 but is written third, at 2, while Zoom is row 2 and is written first.
        int writePosition;
        int32_t (*read)(const SaverSettings&);
    };
    const Row rows[] = {
        {"LifeTimeOneFig", "life-time-one-fig", 2,
         [](const SaverSettings& s) -> int32_t { return s.lifeTimeOneFig.value; }},
        {"CountStepMorphing", "count-step-morphing", 6,
         [](const SaverSettings& s) -> int32_t { return s.countStepMorphing.value; }},
        {"Zoom", "zoom", 0, [](const SaverSettings& s) -> int32_t { return s.zoom.value; }},
        {"Quality", "quality", 1, [](const SaverSettings& s) -> int32_t { return s.quality.value; }},
        {"Brightness", "brightness", 3, [](const SaverSettings& s) -> int32_t { return s.brightness.value; }},
        {"CountNotReplay", "count-not-replay", 4,
         [](const SaverSettings& s) -> int32_t { return s.countNotReplay.value; }},
        {"IntensityDeformation", "intensity-deformation", 5,
         [](const SaverSettings& s) -> int32_t { return s.intensityDeformation.value; }},
        {"PriorityThread", "priority-thread", 7, [](const SaverSettings& s) -> int32_t { return s.priorityThread; }},
        {"Res", "res", 8, [](const SaverSettings& s) -> int32_t { return s.res; }},
        {"on3D", "on-3d", 9, [](const SaverSettings& s) -> int32_t { return s.on3D; }},
        {"onColor", "on-color", 10, [](const SaverSettings& s) -> int32_t { return s.onColor; }},
    };
    // Stops the test on a mismatch, since the loop below indexes rows up to kSettingCount and
    // would run past its end if the table grew.
    ASSERT_EQ(kSettingCount, 11);
    for (int k = 0; k < kSettingCount; k++) {
        const Row& row = rows[k];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(kSettingFields[k].name, row.name);
        // Addresses are compared, so a lookup has to return the table's own entry at k, not just
        // one with an equal name.
        EXPECT_EQ(findSetting(row.name), &kSettingFields[k]);
        EXPECT_EQ(findSettingOption(row.option), &kSettingFields[k]);
        EXPECT_STREQ(settingWrittenAt(row.writePosition).name, row.name);

        SaverSettings settings;
        setSettingNumber(settings, kSettingFields[k], 1);
        EXPECT_EQ(row.read(settings), 1);
        EXPECT_EQ(settingNumber(settings, kSettingFields[k]), 1);
        // A write that lands in a second field shows here, as the ten others must still read as in
        // a fresh record.
        for (int other = 0; other < kSettingCount; other++) {
            if (other != k) {
                EXPECT_EQ(rows[other].read(settings), rows[other].read(SaverSettings()))
                    << "touched " << rows[other].name;
            }
        }
    }
}

// Switches keep only whether the number was nonzero; the other kinds keep its low 16 bits, signed.
TEST(SettingTable, NumbersAsStored)
{
    struct Case {
        const char* name;
        int32_t stored;
        int32_t kept;
    };
    // 70000 keeps 70000 - 65536 = 4464, far above Quality's maximum of 300, so storing a number
    // does not clamp it. 256 has a zero low byte yet switches on3D to 1: the whole number is
    // tested, not a byte of it.
    const Case cases[] = {
        {"Quality", 70000, 70000 - 65536},
        {"Res", -1, -1},
        {"Zoom", 65536 + 90, 90},
        {"on3D", 256, 1},
        {"onColor", -5, 1},
        {"onColor", 0, 0},
        {"PriorityThread", 32768, -32768},
    };
    for (const Case& c : cases) {
        SaverSettings settings;
        setSettingNumber(settings, *findSetting(c.name), c.stored);
        EXPECT_EQ(settingNumber(settings, *findSetting(c.name)), c.kept) << c.name << " = " << c.stored;
    }
}

TEST(SettingTable, LookupsAreExact)
{
    // Names and options are separate spellings, each refused by the other's lookup; nothing is
    // trimmed, so a caller must take the dashes off an option first.
    EXPECT_EQ(findSetting("quality"), nullptr);
    EXPECT_EQ(findSetting("Quality "), nullptr);
    EXPECT_EQ(findSetting(""), nullptr);
    EXPECT_EQ(findSettingOption("Quality"), nullptr);
    EXPECT_EQ(findSettingOption("--quality"), nullptr);
}
