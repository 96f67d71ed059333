// The render loop on the headless backend: set-up, the morph schedule, the history, tear-down.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "display/present_null.h"
#include "display/video.h"
#include "engine/clock.h"
#include "engine/plot.h"
#include "engine/render.h"
#include "settings/settings.h"

namespace {

// What one frame showed, read from the loop's state when the frame was uploaded.
struct Shown {
    float fraction;
    float step;
    int figure;
    IfsFigure shape;
    ColourSigns signs;
    int deformations;
    uint64_t hash;
    int64_t clock;   // what the clock read
    int64_t counted; // frames counted before it
    int32_t sleeps;  // pacing sleeps before it
};

std::vector<Shown> shown; // frames of the current run
int32_t uploads;          // uploads so far, the screen clear included

uint64_t hashBytes(const void* data, int32_t count)
{
    uint64_t hash = 1469598103934665603ull;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < count; i++)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

void recordUpload(const PresentFrame& frame)
{
    if (uploads++ == 0)
        return;
    shown.push_back({morphFraction, morphStep, currentFigure, shownFigure, colourSigns, deformationCount,
                     hashBytes(frame.pixels, frame.byteCount), clockSeconds(), framesShown, nullPresentSleeps});
}

class Render : public ::testing::Test {
protected:
    void SetUp() override
    {
        saverSettings = SaverSettings();
        saverSettings.quality.value = 10;
        colourSigns = {1, 1, 1};
        nullPresentOnUpload = recordUpload;
        setup = {{64, 48, 32}, 1700000000, 30, 0};
    }
    void TearDown() override
    {
        nullPresentOnUpload = nullptr;
        nullPresentPacedByClock = false;
        setUpRun(RunSetup{});
        saverSettings = SaverSettings();
        colourSigns = {1, 1, 1};
    }

    void run(int64_t frames)
    {
        shown.clear();
        uploads = 0;
        nullPresentFlips = 0;
        nullPresentCloses = 0;
        nullPresentSleeps = 0;
        setup.frameLimit = frames;
        setUpRun(setup);
        keepRunning.store(frames > 0, std::memory_order_relaxed);
        EXPECT_EQ(renderThreadMain(nullptr), 0u);
        EXPECT_EQ(nullPresentCloses, 1);
    }

    RunSetup setup; // the screen and the clock of the next run
};

bool sameShape(const IfsFigure& a, const IfsFigure& b)
{
    return std::memcmp(&a, &b, sizeof(IfsFigure)) == 0;
}

// The figures in the order they came up: the first, then one for each change of figure, which
// is where the deformation count falls back to 0.
std::vector<int> figureSequence()
{
    std::vector<int> figures;
    for (size_t k = 0; k < shown.size(); k++)
        if (k == 0 || (shown[k].deformations == 0 && shown[k - 1].deformations != 0))
            figures.push_back(shown[k].figure);
    return figures;
}

} // namespace

TEST_F(Render, DrawingAreaAndOffsets)
{
    struct Case {
        int16_t width, height, bits, zoom;
        int16_t areaWidth, areaHeight;
        int32_t left, top, bytes;
    };
    const Case cases[] = {
        {800, 600, 32, 80, 640, 480, 80, 60, 1228800},
        {800, 600, 16, 80, 640, 480, 80, 60, 614400},
        {1024, 768, 32, 80, 819, 614, 102, 77, 819 * 614 * 4},
        {320, 240, 16, 100, 320, 240, 0, 0, 320 * 240 * 2},
        {320, 240, 32, 10, 32, 24, 144, 108, 32 * 24 * 4},
        // Stored zooms beyond 10..100 are taken as the nearer end.
        {640, 480, 32, 0, 64, 48, 288, 216, 64 * 48 * 4},
        {640, 480, 32, -30, 64, 48, 288, 216, 64 * 48 * 4},
        {640, 480, 32, 1000, 640, 480, 0, 0, 640 * 480 * 4},
        {640, 480, 16, 32767, 640, 480, 0, 0, 640 * 480 * 2},
    };
    for (const Case& c : cases) {
        setup.screen = {c.width, c.height, c.bits};
        saverSettings.zoom.value = c.zoom;
        run(1);
        EXPECT_EQ(drawArea.width, c.areaWidth) << c.width << "x" << c.height << " zoom " << c.zoom;
        EXPECT_EQ(drawArea.height, c.areaHeight);
        EXPECT_EQ(drawArea.pixelCount, c.areaWidth * c.areaHeight);
        EXPECT_EQ(drawLeft, c.left);
        EXPECT_EQ(drawTop, c.top);
        EXPECT_EQ(frameBytes, c.bytes);
        ASSERT_EQ(shown.size(), 1u);
    }
}

// A drawing area whose frame would pass 2^31 - 1 bytes is made smaller, keeping its shape, and stays
// centred; one that fits keeps its size, however large.
TEST_F(Render, TooLargeDrawingAreaIsShrunkAndCentred)
{
    struct Case {
        int16_t width, height, bits;
        int16_t areaWidth, areaHeight;
    };
    const Case cases[] = {
        {23200, 23200, 32, 23170, 23170}, {32767, 20000, 32, 29657, 18102}, {32767, 16000, 32, 32767, 16000},
        {32767, 32767, 16, 32767, 32767}, {23200, 23100, 32, 23200, 23100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
        setup.screen = {c.width, c.height, c.bits};
        saverSettings.zoom.value = 100;
        run(0);
        const int64_t bytes = int64_t{drawArea.width} * drawArea.height * (c.bits / 8);
        EXPECT_LE(bytes, INT32_MAX);
        EXPECT_EQ(drawArea.width, c.areaWidth);
        EXPECT_EQ(drawArea.height, c.areaHeight);
        EXPECT_EQ(drawArea.pixelCount, int64_t{drawArea.width} * drawArea.height);
        EXPECT_EQ(frameBytes, bytes);
        EXPECT_EQ(drawLeft, (c.width - c.areaWidth) / 2);
        EXPECT_EQ(drawTop, (c.height - c.areaHeight) / 2);
        // A shrunk area is as large as fits, its shape kept to the pixel.
        if (c.areaWidth == c.width && c.areaHeight == c.height)
            continue;
        EXPECT_GT(int64_t{drawArea.width + 1} * (drawArea.height + 1) * (c.bits / 8), INT32_MAX);
        EXPECT_LE(std::abs(int64_t{drawArea.width} * c.height - int64_t{drawArea.height} * c.width),
                  std::max(c.width, c.height));
    }
}

TEST_F(Render, NoFrameWhenStoppedBeforeTheFirst)
{
    run(0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(uploads, 1); // the black screen only
    EXPECT_EQ(nullPresentFlips, 2);
}

TEST_F(Render, FirstFrameUndeformedThenEveryShapeTwice)
{
    setup.screen = {320, 240, 32};
    run(40);
    ASSERT_EQ(shown.size(), 40u);
    EXPECT_TRUE(sameShape(shown[0].shape, kFigureCatalogue[shown[0].figure]));
    EXPECT_FALSE(sameShape(shown[1].shape, shown[0].shape));
    for (size_t k = 1; k + 1 < shown.size(); k += 2) {
        EXPECT_TRUE(sameShape(shown[k].shape, shown[k + 1].shape)) << "frame " << k;
        EXPECT_EQ(shown[k].hash, shown[k + 1].hash) << "frame " << k;
        EXPECT_EQ(shown[k].fraction, 1.0f);
        EXPECT_EQ(shown[k + 1].fraction, 0.0f);
    }
}

// Every frame of a run, held frames included, equals a fresh plot of its shape into a black buffer.
TEST_F(Render, EveryFrameEqualsAFreshPlot)
{
    setup.screen = {160, 120, 16};
    saverSettings.lifeTimeOneFig.value = 2;
    saverSettings.countStepMorphing.value = 3;
    saverSettings.onColor = 1;
    saverSettings.quality.value = 40;
    run(60);
    ASSERT_EQ(shown.size(), 60u);
    std::vector<uint16_t> fresh(static_cast<size_t>(drawArea.pixelCount));
    for (const Shown& frame : shown) {
        std::fill(fresh.begin(), fresh.end(), uint16_t(0));
        colourSigns = frame.signs;
        FrameBuffer16 buffer = {fresh.data()};
        measureBounds(frame.shape);
        plotFigure16(frame.shape, buffer);
        EXPECT_EQ(hashBytes(fresh.data(), static_cast<int32_t>(fresh.size() * 2)), frame.hash);
    }
}

TEST_F(Render, MovesTakeTheirStepCount)
{
    struct Case {
        int16_t steps;
        size_t frames;
        bool endsAtOne;
    };
    const Case cases[] = {{1, 3, true}, {3, 5, true}, {7, 9, true}, {15, 17, true}, {200, 201, false}};
    for (const Case& c : cases) {
        saverSettings.lifeTimeOneFig.value = 0;
        saverSettings.countStepMorphing.value = c.steps;
        run(260);
        size_t first = 0;
        while (first < shown.size() && shown[first].step == 1.0f)
            first++;
        size_t last = first;
        while (last < shown.size() && shown[last].step != 1.0f)
            last++;
        ASSERT_LT(last, shown.size()) << "steps " << c.steps;
        EXPECT_EQ(last - first, c.frames) << "steps " << c.steps;
        EXPECT_EQ(shown[first].fraction, 0.0f);
        EXPECT_EQ(shown[last - 1].fraction == 1.0f, c.endsAtOne) << "steps " << c.steps;
        // The frame after the move shows the built-in figure exactly.
        EXPECT_TRUE(sameShape(shown[last].shape, kFigureCatalogue[shown[last].figure])) << "steps " << c.steps;
    }
}

TEST_F(Render, LifeTimeZeroDeformsTheFirstFigureTwiceAndLaterOnesOnce)
{
    saverSettings.lifeTimeOneFig.value = 0;
    saverSettings.countStepMorphing.value = 0;
    run(20);
    ASSERT_EQ(shown.size(), 20u);
    // First figure: built-in, two deformed shapes twice each minus the last hold; then a two-frame jump.
    EXPECT_EQ(shown[0].figure, shown[3].figure);
    EXPECT_TRUE(sameShape(shown[1].shape, shown[2].shape));
    EXPECT_FALSE(sameShape(shown[3].shape, shown[2].shape));
    EXPECT_TRUE(sameShape(shown[4].shape, shown[3].shape)); // the jump starts from the last deformed shape
    EXPECT_TRUE(sameShape(shown[5].shape, kFigureCatalogue[shown[5].figure]));
    // Every later figure: built-in, one deformation, then the next jump.
    EXPECT_TRUE(sameShape(shown[6].shape, shown[5].shape));
    EXPECT_FALSE(sameShape(shown[7].shape, shown[6].shape));
    EXPECT_TRUE(sameShape(shown[9].shape, kFigureCatalogue[shown[9].figure]));
}

TEST_F(Render, HistoryOfTwentyFiveCyclesThroughAllFigures)
{
    saverSettings.lifeTimeOneFig.value = 0;
    saverSettings.countStepMorphing.value = 0;
    for (int16_t history : {int16_t(25), int16_t(26), int16_t(100), int16_t(32767)}) {
        saverSettings.countNotReplay.value = history;
        run(4 * 60);
        const std::vector<int> figures = figureSequence();
        ASSERT_GE(figures.size(), 52u) << "history " << history;
        const std::set<int> firstCycle(figures.begin(), figures.begin() + 26);
        EXPECT_EQ(firstCycle.size(), 26u) << "history " << history;
        for (size_t k = 26; k < figures.size(); k++)
            EXPECT_EQ(figures[k], figures[k - 26]) << "history " << history << " change " << k;
    }
}

TEST_F(Render, HistoryOfOneNeverRepeatsTheLastFigure)
{
    saverSettings.lifeTimeOneFig.value = 0;
    saverSettings.countStepMorphing.value = 0;
    saverSettings.countNotReplay.value = 1;
    setup.simulatedRate = 1; // a new second at every frame, so the draws vary
    run(200);
    const std::vector<int> figures = figureSequence();
    ASSERT_GE(figures.size(), 40u);
    for (size_t k = 1; k < figures.size(); k++)
        EXPECT_NE(figures[k], figures[k - 1]) << "change " << k;
}

TEST_F(Render, ColourChangesOnlyWithTheFigure)
{
    saverSettings.lifeTimeOneFig.value = 1;
    saverSettings.countStepMorphing.value = 2;
    saverSettings.onColor = 1;
    setup.simulatedRate = 3;
    run(150);
    for (size_t k = 1; k < shown.size(); k++) {
        const bool sameSigns = std::memcmp(&shown[k].signs, &shown[k - 1].signs, sizeof(ColourSigns)) == 0;
        const bool changed = shown[k].deformations == 0 && shown[k - 1].deformations != 0;
        if (!changed) {
            EXPECT_TRUE(sameSigns) << "frame " << k;
        }
        EXPECT_NE(shown[k].signs.second, 0);
    }
    saverSettings.onColor = 0;
    colourSigns = {1, 1, 1}; // as at process start
    run(150);
    for (const Shown& frame : shown) {
        EXPECT_EQ(frame.signs.first, 1);
        EXPECT_EQ(frame.signs.second, 1);
        EXPECT_EQ(frame.signs.third, 1);
    }
}

TEST_F(Render, TheAnimationRepeatsFromItsStartTime)
{
    saverSettings.lifeTimeOneFig.value = 3;
    saverSettings.countStepMorphing.value = 4;
    saverSettings.onColor = 1;
    run(80);
    const std::vector<Shown> first = shown;
    run(80);
    ASSERT_EQ(shown.size(), first.size());
    for (size_t k = 0; k < shown.size(); k++)
        EXPECT_EQ(shown[k].hash, first[k].hash) << "frame " << k;
    setup.simulatedStart += 7;
    run(80);
    bool differs = false;
    for (size_t k = 0; k < shown.size(); k++)
        differs |= shown[k].hash != first[k].hash;
    EXPECT_TRUE(differs);
}

TEST_F(Render, StepCountsBelowZeroMakeTheMoveAJump)
{
    saverSettings.lifeTimeOneFig.value = 0;
    for (int16_t steps : {int16_t(-1), int16_t(-2), int16_t(-32768)}) {
        saverSettings.countStepMorphing.value = steps;
        run(40);
        ASSERT_EQ(shown.size(), 40u) << "steps " << steps;
        EXPECT_GE(figureSequence().size(), 5u) << "steps " << steps;
    }
}

TEST_F(Render, QualityZeroDrawsBlackFrames)
{
    saverSettings.quality.value = 0;
    run(4);
    std::vector<uint32_t> black(static_cast<size_t>(drawArea.pixelCount), 0);
    for (const Shown& frame : shown)
        EXPECT_EQ(frame.hash, hashBytes(black.data(), frameBytes));
}

// Paced by the clock, a frame that shows the picture on the screen again is waited out with the one
// before it: one sleep fewer for each, and the frames, the count and the clock exactly as when every
// frame has its own sleep. The last frame of the budget keeps its own, so that the run ends on time.
TEST_F(Render, AFrameShownAgainNeedsNoWakeUp)
{
    setup.screen = {160, 120, 32};
    setup.simulatedRate = 7;
    saverSettings.lifeTimeOneFig.value = 2;
    saverSettings.countStepMorphing.value = 3;
    saverSettings.onColor = 1;
    bool lastShownAgain = false;
    for (const int64_t frames : {int64_t{90}, int64_t{91}}) {
        run(frames);
        const std::vector<Shown> each = shown;
        const int32_t eachSleeps = nullPresentSleeps, eachFlips = nullPresentFlips;
        nullPresentPacedByClock = true;
        run(frames);
        nullPresentPacedByClock = false;
        ASSERT_EQ(shown.size(), each.size()) << frames << " frames";
        EXPECT_EQ(nullPresentFlips, eachFlips);
        // A frame that shows the one before it again is waited out with it, unless that one was
        // waited out itself (it was shown after the wait, with no look ahead) or it is the last.
        std::vector<bool> waited(shown.size(), false);
        int32_t waitedOut = 0;
        for (size_t k = 0; k < shown.size(); k++) {
            EXPECT_EQ(shown[k].hash, each[k].hash) << "frame " << k;
            EXPECT_TRUE(sameShape(shown[k].shape, each[k].shape)) << "frame " << k;
            EXPECT_EQ(shown[k].clock, each[k].clock) << "frame " << k;
            EXPECT_EQ(shown[k].counted, each[k].counted) << "frame " << k;
            EXPECT_EQ(shown[k].deformations, each[k].deformations) << "frame " << k;
            EXPECT_EQ(shown[k].sleeps, static_cast<int32_t>(k) - waitedOut) << "frame " << k;
            waited[k] = k > 0 && k + 1 < shown.size() && shown[k].hash == shown[k - 1].hash && !waited[k - 1];
            waitedOut += waited[k];
        }
        lastShownAgain |= shown[shown.size() - 1].hash == shown[shown.size() - 2].hash;
        EXPECT_GE(waitedOut, static_cast<int32_t>(frames / 4)) << frames << " frames";
        EXPECT_EQ(nullPresentSleeps, eachSleeps - waitedOut) << frames << " frames";
    }
    EXPECT_TRUE(lastShownAgain);
}
