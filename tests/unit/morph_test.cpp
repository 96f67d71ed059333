// Blending two figures and deforming one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/clock_null.h"
#include "engine/morph.h"
#include "settings/settings.h"

namespace {

// The tests hold the clock still: the fixture makes readFixedSecond the engine's nullClockSource,
// a test writes a second here, and deformFigure then works from that second. Nothing resets the
// value between tests, so a test that depends on a particular second has to assign it first.
int64_t fixedSecond = 1700000000;
int64_t readFixedSecond()
{
    return fixedSecond;
}

class Morph : public ::testing::Test {
protected:
    // saverSettings and nullClockSource are globals, so both are set before and put back after
    // each test; otherwise a strength or clock set here would reach later tests in the same
    // binary.
    void SetUp() override
    {
        saverSettings = SaverSettings();
        nullClockSource = readFixedSecond;
    }
    void TearDown() override
    {
        saverSettings = SaverSettings();
        nullClockSource = nullptr;
    }
};

// Fills every slot of the flat array, weights included, so a test can place all coefficients on
// one side of a limit at once.
IfsFigure uniform(float value)
{
    float values[kFigureValues];
    for (float& v : values)
        v = value;
    IfsFigure figure;
    valuesToFigure(figure, values);
    return figure;
}

} // namespace

TEST_F(Morph, BlendEndsAreExactAndTheMiddleIsTheMean)
{
    const IfsFigure& start = kFigureCatalogue[5];
    const IfsFigure& target = kFigureCatalogue[12];
    IfsFigure out;
    blendFigures(out, start, target, 0.0f);
    // A byte comparison leaves no room for rounding: at 0 and at 1 the blend has to reproduce the
    // figure itself.
    EXPECT_EQ(std::memcmp(&out, &start, sizeof(IfsFigure)), 0);
    blendFigures(out, start, target, 1.0f);
    EXPECT_EQ(std::memcmp(&out, &target, sizeof(IfsFigure)), 0);
    blendFigures(out, start, target, 0.5f);
    float a[kFigureValues], b[kFigureValues], mixed[kFigureValues];
    figureToValues(start, a);
    figureToValues(target, b);
    figureToValues(out, mixed);
    for (int i = 0; i < kFigureValues; i++)
        EXPECT_EQ(mixed[i], static_cast<float>(0.5 * a[i] + 0.5 * b[i])) << i;
    blendFigures(out, start, target, 0.25f);
    figureToValues(out, mixed);
    // The midpoint looks the same with the two figures swapped; a quarter does not, and pins the
    // amount as the target's share: 0.75 of start plus 0.25 of target.
    EXPECT_EQ(mixed[4], static_cast<float>(0.75 * a[4] + 0.25 * static_cast<double>(b[4])));
}

TEST_F(Morph, DeformationChangesFewCoefficientsByLittleAndNeverAWeight)
{
    for (int intensity = 1; intensity <= 10; intensity++) {
        saverSettings.intensityDeformation.value = static_cast<int16_t>(intensity);
        // Largest step allowed at this strength: 10/6500, about 0.0015, at intensity 1, rising to
        // 10/2000 = 0.005 at 10.
        const double most = 10.0 / (7000 - 500 * intensity);
        for (int64_t second = 1700000000; second < 1700000040; second++) {
            fixedSecond = second;
            for (int f : {0, 8, 22}) {
                const IfsFigure& base = kFigureCatalogue[f];
                // Starting as a copy of base makes any slot that deformFigure leaves alone compare
                // equal below, so only real changes are counted.
                IfsFigure target = base;
                deformFigure(target, base);
                float before[kFigureValues], after[kFigureValues];
                figureToValues(base, before);
                figureToValues(target, after);
                int changed = 0;
                for (int i = 0; i < kFigureValues; i++) {
                    if (after[i] == before[i])
                        continue;
                    changed++;
                    // Values come in groups of seven with the weight last, so indices 6, 13, 20
                    // and so on must stay as they were.
                    EXPECT_NE(i % 7, 6) << "a weight changed at " << i;
                    // The factor 1.0001 leaves room for the rounding of a float sum near the
                    // limit.
                    EXPECT_LE(std::fabs(static_cast<double>(after[i]) - before[i]), most * 1.0001)
                        << "intensity " << intensity << " index " << i;
                }
                EXPECT_GE(changed, 1);
                EXPECT_LE(changed, 12);
            }
        }
    }
}

TEST_F(Morph, DeformationTurnsBackBeyondOne)
{
    saverSettings.intensityDeformation.value = 10;
    // One second shows only one deformation; fifty of them exercise many different choices of
    // coefficient and direction.
    for (int64_t second = 1700000000; second < 1700000050; second++) {
        fixedSecond = second;
        const IfsFigure high = uniform(1.2f);
        IfsFigure target = high;
        deformFigure(target, high);
        const IfsFigure low = uniform(-1.2f);
        IfsFigure lowTarget = low;
        deformFigure(lowTarget, low);
        float up[kFigureValues], down[kFigureValues];
        figureToValues(target, up);
        figureToValues(lowTarget, down);
        for (int i = 0; i < kFigureValues; i++) {
            EXPECT_LE(up[i], 1.2f) << "a coefficient above 1 went further up";
            EXPECT_GE(down[i], -1.2f) << "a coefficient below -1 went further down";
        }
    }
}

TEST_F(Morph, DeformationWithinOneSecondRepeats)
{
    fixedSecond = 1700001234;
    const IfsFigure& base = kFigureCatalogue[3];
    IfsFigure first = base, second = base;
    deformFigure(first, base);
    deformFigure(second, base);
    EXPECT_EQ(std::memcmp(&first, &second, sizeof(IfsFigure)), 0);
    // One tick has to be enough to give another result, while the two calls above, made in the
    // same second, had to agree to the byte.
    fixedSecond++;
    IfsFigure later = base;
    deformFigure(later, base);
    EXPECT_NE(std::memcmp(&first, &later, sizeof(IfsFigure)), 0);
}

// A stored strength beyond the range must not divide by zero or flip the amount's sign.
TEST_F(Morph, OutOfRangeStrengthStaysFinite)
{
    // In 7000 - 500 * intensity, 14 gives exactly 0 and 15 gives -500, the first divisor with the
    // wrong sign; the other values are the ends of int16_t and 0, just under the normal range.
    for (int16_t intensity : {int16_t(14), int16_t(15), int16_t(32767), int16_t(0), int16_t(-32768)}) {
        saverSettings.intensityDeformation.value = intensity;
        const IfsFigure& base = kFigureCatalogue[1];
        IfsFigure target = base;
        deformFigure(target, base);
        float before[kFigureValues], after[kFigureValues];
        figureToValues(base, before);
        figureToValues(target, after);
        for (int i = 0; i < kFigureValues; i++) {
            ASSERT_TRUE(std::isfinite(after[i])) << intensity;
            // Whatever the stored strength, the step may not exceed the one for intensity 10,
            // 10/2000.
            EXPECT_LE(std::fabs(static_cast<double>(after[i]) - before[i]), 10.0 / 2000 * 1.0001) << intensity;
        }
    }
}
