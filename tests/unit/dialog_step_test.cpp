// One spin step: refused when it would cross a bound, never clamped, and free of 16-bit wrap; and the
// bounds a spin offers, which take in a stored value outside the range.
#include <gtest/gtest.h>

#include "settings/dialog.h"

namespace {

// One row of the step table: a setting before the step, the direction, and the value it must hold
// after one call. The initializers of start read value, minimum, maximum, step.
struct StepCase {
    const char* what;
    SettingRange start;
    StepDirection direction;
    int16_t expected;
};

// Only the bound ahead of the step counts. A value of 3 under a minimum of 10 still goes up to 8,
// though 8 is below the minimum too, while 297 + 5 = 302 passes 300 and leaves 297 as it was. The
// int16 rows catch 16-bit arithmetic: -32768 - 1 would wrap to 32767 and let a refused step
// through.
const StepCase kSteps[] = {
    {"brightness at its maximum stays", {250, 10, 250, 10}, StepUp, 250},
    {"brightness at its maximum steps down", {250, 10, 250, 10}, StepDown, 240},
    {"countNotReplay at 0 stays", {0, 0, 25, 1}, StepDown, 0},
    {"lifeTimeOneFig at 0 stays", {0, 0, 800, 20}, StepDown, 0},
    {"countStepMorphing at 0 stays", {0, 0, 800, 20}, StepDown, 0},
    {"countStepMorphing at 0 steps up", {0, 0, 800, 20}, StepUp, 20},
    {"intensityDeformation at 1 stays", {1, 1, 10, 1}, StepDown, 1},
    {"zoom one step short of the maximum", {90, 10, 100, 10}, StepUp, 100},
    {"zoom one step above the minimum", {20, 10, 100, 10}, StepDown, 10},
    {"quality off grid near the top stays", {297, 10, 300, 5}, StepUp, 297},
    {"quality off grid near the bottom stays", {12, 10, 300, 5}, StepDown, 12},
    {"quality above the maximum cannot go up", {1000, 10, 300, 5}, StepUp, 1000},
    {"quality above the maximum goes down", {1000, 10, 300, 5}, StepDown, 995},
    {"quality below the minimum cannot go down", {3, 10, 300, 5}, StepDown, 3},
    {"quality below the minimum goes up", {3, 10, 300, 5}, StepUp, 8},
    {"negative value below the minimum goes up", {-999, 1, 10, 1}, StepUp, -998},
    {"top of int16 stays", {32767, 10, 32767, 5}, StepUp, 32767},
    {"bottom of int16 stays", {-32768, -32768, 300, 5}, StepDown, -32768},
    {"maximum - step below int16 does not wrap up", {-32768, -32768, -32768, 1}, StepUp, -32768},
    {"minimum + step above int16 does not wrap down", {32767, 32767, 32767, 1}, StepDown, 32767},
    {"full-width step up to the top", {0, -32768, 32767, 32767}, StepUp, 32767},
    {"full-width step down to the bottom", {-1, -32768, 32767, 32767}, StepDown, -32768},
    {"full-width step refused just past zero", {1, -32768, 32767, 32767}, StepUp, 1},
};

TEST(StepSetting, OneStep)
{
    for (const StepCase& c : kSteps) {
        SCOPED_TRACE(c.what);
        // The step changes its argument in place, so it gets a copy and the row stays intact for
        // the comparisons below.
        SettingRange setting = c.start;
        stepSetting(setting, c.direction);
        EXPECT_EQ(setting.value, c.expected);
        // A step may move only the value; the range and the step size must come out as they went
        // in.
        EXPECT_EQ(setting.minimum, c.start.minimum);
        EXPECT_EQ(setting.maximum, c.start.maximum);
        EXPECT_EQ(setting.step, c.start.step);
    }
}

// Steps until the value stops moving.
int16_t walk(SettingRange setting, StepDirection direction)
{
    // The guard ends the loop even if stepping never settles. It is above 65535, the most moves of
    // 1 that fit in one direction across int16, so it cuts no valid walk short.
    for (int guard = 0; guard < 100000; ++guard) {
        int16_t before = setting.value;
        stepSetting(setting, direction);
        // An unchanged value means the step was refused, and repeating it would give the same
        // answer.
        if (setting.value == before)
            break;
    }
    return setting.value;
}

// The resting values of two separate walks from the same start, one up and one down.
struct WalkCase {
    const char* what;
    SettingRange start;
    int16_t top;
    int16_t bottom;
};

// Walks keep the start's offset from the step grid: 42 climbs by fives to 297, since 302 passes
// 300, and falls to 12, since 7 is under 10.
const WalkCase kWalks[] = {
    {"quality loaded off grid", {42, 10, 300, 5}, 297, 12},
    {"quality loaded above the maximum", {1000, 10, 300, 5}, 1000, 10},
    {"quality loaded below the minimum", {3, 10, 300, 5}, 298, 3},
    {"a range touching both ends of int16", {7, -32768, 32767, 10}, 32767, -32763},
};

TEST(StepSetting, WalksStopShortOfTheBounds)
{
    for (const WalkCase& c : kWalks) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(walk(c.start, StepUp), c.top);
        EXPECT_EQ(walk(c.start, StepDown), c.bottom);
    }
}

struct BoundsCase {
    const char* what;
    SettingRange setting;
    int32_t lower;
    int32_t upper;
};

// A stored value outside the range moves just the bound it passes: 1000 against 10 to 300 gives 10
// to 1000.
const BoundsCase kBounds[] = {
    {"a value inside is the range", {40, 10, 300, 5}, 10, 300},
    {"a value at the minimum", {10, 10, 300, 5}, 10, 300},
    {"a value at the maximum", {300, 10, 300, 5}, 10, 300},
    {"a value off the grid inside", {42, 10, 300, 5}, 10, 300},
    {"a value above the maximum widens the top", {1000, 10, 300, 5}, 10, 1000},
    {"a value below the minimum widens the bottom", {3, 10, 300, 5}, 3, 300},
    {"a negative value", {-5, 0, 25, 1}, -5, 25},
    {"the bottom of int16", {-32768, 1, 10, 1}, -32768, 10},
    {"the top of int16", {32767, 0, 800, 20}, 0, 32767},
};

TEST(SpinBounds, TakeInTheStoredValue)
{
    for (const BoundsCase& c : kBounds) {
        SCOPED_TRACE(c.what);
        const SpinBounds bounds = spinBounds(c.setting);
        EXPECT_EQ(bounds.lower, c.lower);
        EXPECT_EQ(bounds.upper, c.upper);
    }
}

// Every setting's default spin offers exactly its range.
TEST(SpinBounds, DefaultsOfferTheirRange)
{
    const SaverSettings defaults;
    for (const SettingField& field : kSettingFields) {
        // The spin member pointer is followed only for fields of the spin kind.
        if (field.kind != SettingKindSpin)
            continue;
        SCOPED_TRACE(field.name);
        const SettingRange& range = defaults.*field.spin;
        const SpinBounds bounds = spinBounds(range);
        // This also requires each default to lie within its own range, as one outside would widen
        // a bound.
        EXPECT_EQ(bounds.lower, range.minimum);
        EXPECT_EQ(bounds.upper, range.maximum);
    }
}

} // namespace
