// The Linux saver's one run over a display of the test's own, whose sizes, events and end it
// scripts, with the real render thread drawing into the headless presentation: the loop over
// sizes, the frame budget across them, the held last frame, the stops, and the choice of display.
#include <gtest/gtest.h>
#include <poll.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "display/present_null.h"
#include "engine/render.h"
#include "host/saver_linux.h"

namespace {

// What the display answers and what it was asked.
struct FakeDisplay {
    std::vector<int> widths;    // the size at each size call, the last one repeated
    int waiting;                // size calls answered WindowWaiting first
    bool gone;                  // size answers WindowGone
    bool endedAtStart;          // ended from the first
    int resizeAtPump;           // the running pump of this number (from 1) changes the size; 0 never
    int stopAtPump;             // the running pump of this number signals a stop; 0 never
    int endAfterHolds;          // the hold of this number ends the saver; 0 never
    int resizeAtHold;           // the hold of this number changes the size; 0 never
    DisplayConnected connected; // what connect answers
    const char* absent;         // what connect names as absent
    int closeStatus;            // what close answers
    // What happened.
    int sizes, runningPumps, waitingPumps, holds, closes, connects;
    bool resizedNow, endedNow;
    std::vector<int> attachedWidths;  // each run's screen width
    std::vector<int64_t> shownBefore; // framesShown of the run before, at each attach
};

FakeDisplay fake;
std::atomic<int> uploads{0};   // frames the render thread has uploaded in this test
int tenthUpload[2] = {-1, -1}; // a pipe written at the tenth

// On the render thread: the tenth frame waits, up to a second, for the host's stop, so that the run
// is stopped there however quick its frames are.
void countUpload(const PresentFrame&)
{
    if (uploads.fetch_add(1) + 1 != 10)
        return;
    const char byte = 0;
    ssize_t written = write(tenthUpload[1], &byte, 1);
    (void)written;
    for (int i = 0; i < 1000 && keepRunning.load(); i++)
        usleep(1000);
}

DisplayConnected fakeConnect(const SaverOptions&, uint32_t, std::string& absent)
{
    fake.connects++;
    absent = fake.absent ? fake.absent : "";
    return fake.connected;
}

WindowKnown fakeSize(int& width, int& height, int& scalePixelSize)
{
    fake.sizes++;
    fake.resizedNow = false;
    if (fake.gone)
        return WindowGone;
    if (fake.waiting > 0) {
        fake.waiting--;
        return WindowWaiting;
    }
    const size_t at = std::min(fake.attachedWidths.size(), fake.widths.size() - 1);
    width = fake.widths[at];
    height = 48;
    scalePixelSize = 1;
    return WindowKnownSize;
}

int fakeAttach(const ShownScreen& shown)
{
    fake.shownBefore.push_back(fake.attachedWidths.empty() ? 0 : framesShown);
    fake.attachedWidths.push_back(shown.frameWidth);
    return 32;
}

// Waits as a display does: until the render loop is done, with the script's events first.
void fakePump(int doneFd, bool running)
{
    if (!running) {
        fake.waitingPumps++;
        return;
    }
    fake.runningPumps++;
    if (fake.runningPumps == fake.resizeAtPump) {
        // Into the run: once it has uploaded its tenth frame.
        pollfd watched[2] = {{doneFd, POLLIN, 0}, {tenthUpload[0], POLLIN, 0}};
        poll(watched, 2, -1);
        fake.resizedNow = true;
    }
    if (fake.runningPumps == fake.stopAtPump) {
        stopSignalled = 1;
        saverStop();
    }
    if (fake.resizedNow || fake.endedNow || stopSignalled)
        return;
    pollfd done = {doneFd, POLLIN, 0};
    poll(&done, 1, -1);
}

void fakeHold()
{
    fake.holds++;
    if (fake.holds == fake.endAfterHolds)
        fake.endedNow = true;
    if (fake.holds == fake.resizeAtHold)
        fake.resizedNow = true;
}

bool fakeResized()
{
    return fake.resizedNow;
}

bool fakeEnded()
{
    return fake.endedNow;
}

int fakeClose()
{
    fake.closes++;
    return fake.closeStatus;
}

const SaverDisplay kHolding = {PlatformWayland, "holding",   fakeConnect, fakeSize, fakeAttach, fakePump,
                               fakeHold,        fakeResized, fakeEnded,   nullptr,  fakeClose};
const SaverDisplay kLeaving = {PlatformX11, "leaving",   fakeConnect, fakeSize, fakeAttach, fakePump,
                               nullptr,     fakeResized, fakeEnded,   nullptr,  fakeClose};

class SaverRun : public testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(saverPrepare(why)) << why;
        fake = {};
        fake.widths = {64};
        fake.connected = DisplayConnectedOk;
        stopSignalled = 0;
        uploads = 0;
        if (tenthUpload[0] < 0) {
            ASSERT_EQ(pipe(tenthUpload), 0);
        }
        nullPresentOnUpload = countUpload;
        options.delay = 0;
        options.startTime = 1700000000;
        options.simulatedRate = 30;
    }
    void TearDown() override
    {
        stopSignalled = 0;
        nullPresentOnUpload = nullptr;
    }
    int64_t shownInAll() const
    {
        int64_t all = framesShown;
        for (size_t i = 1; i < fake.shownBefore.size(); i++)
            all += fake.shownBefore[i];
        return all;
    }
    SaverOptions options;
};

TEST_F(SaverRun, TheBudgetEndsARunThatHoldsNothing)
{
    options.frames = 7;
    EXPECT_EQ(saverRun(kLeaving, 0, options), 0);
    EXPECT_EQ(fake.attachedWidths, std::vector<int>{64});
    EXPECT_EQ(framesShown, 7);
    EXPECT_EQ(fake.closes, 1);
}

// A new size stops the run after the frame in progress and sets it up again at that size; the
// budget counts the frames shown in all.
TEST_F(SaverRun, ANewSizeSetsTheLoopUpAgainWithinOneBudget)
{
    options.frames = 40;
    fake.widths = {64, 80};
    fake.resizeAtPump = 1;
    EXPECT_EQ(saverRun(kLeaving, 0, options), 0);
    ASSERT_EQ(fake.attachedWidths, (std::vector<int>{64, 80}));
    EXPECT_EQ(shownInAll(), 40);
    EXPECT_LT(fake.shownBefore[1], 40);
}

// Where the display holds the last frame, it does so until the saver ends; a new size while held
// draws one frame more at that size.
TEST_F(SaverRun, AHeldLastFrameWaitsForTheEndAndANewSizeDrawsOneMore)
{
    options.frames = 5;
    fake.widths = {64, 96};
    fake.resizeAtHold = 2;
    fake.endAfterHolds = 4;
    EXPECT_EQ(saverRun(kHolding, 0, options), 0);
    EXPECT_EQ(fake.attachedWidths, (std::vector<int>{64, 96}));
    EXPECT_EQ(fake.shownBefore[1], 5);
    EXPECT_EQ(framesShown, 1);
    EXPECT_EQ(fake.holds, 4);
}

TEST_F(SaverRun, AStopSignalEndsTheRunAndTheSaver)
{
    fake.stopAtPump = 1;
    EXPECT_EQ(saverRun(kHolding, 0, options), 0);
    EXPECT_EQ(fake.attachedWidths.size(), 1u);
    EXPECT_EQ(fake.holds, 0);
    EXPECT_EQ(fake.closes, 1);
}

TEST_F(SaverRun, NoRunOnAWindowGoneOrAnEndedDisplay)
{
    fake.gone = true;
    EXPECT_EQ(saverRun(kHolding, 0, options), 0);
    fake.gone = false;
    fake.endedNow = true;
    fake.closeStatus = 1;
    EXPECT_EQ(saverRun(kHolding, 0, options), 1);
    EXPECT_TRUE(fake.attachedWidths.empty());
    EXPECT_EQ(fake.closes, 2);
}

TEST_F(SaverRun, ASizeNotYetKnownIsPumpedFor)
{
    options.frames = 2;
    fake.waiting = 3;
    EXPECT_EQ(saverRun(kLeaving, 0, options), 0);
    EXPECT_EQ(fake.waitingPumps, 3);
    EXPECT_EQ(fake.attachedWidths.size(), 1u);
}

// The display wanted first; where the choice is the rule's, one that is absent gives way to the
// next, and the message names all that were not there.
TEST_F(SaverRun, AnAbsentDisplayGivesWayOnlyWhereTheRuleChose)
{
    const SaverDisplay displays[] = {kHolding, kLeaving};
    options.frames = 1;
    fake.connected = DisplayAbsent;
    fake.absent = "reach it";
    testing::internal::CaptureStderr();
    EXPECT_EQ(saverRunOn(displays, 2, PlatformWayland, true, options, 0, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "taluvex: cannot reach it nor reach it\n");
    EXPECT_EQ(fake.connects, 2);
    fake.connects = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(saverRunOn(displays, 2, PlatformWayland, false, options, 0, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "taluvex: cannot reach it\n");
    EXPECT_EQ(fake.connects, 1);
    fake.connects = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(saverRunOn(displays, 2, PlatformX11, true, options, 0, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "taluvex: cannot reach it\n");
    EXPECT_EQ(fake.connects, 1);
    fake.connected = DisplayStopped;
    EXPECT_EQ(saverRunOn(displays, 2, PlatformWayland, true, options, 0, 0), 0);
    fake.connected = DisplayFailed;
    EXPECT_EQ(saverRunOn(displays, 2, PlatformWayland, true, options, 0, 0), 1);
    fake.connected = DisplayConnectedOk;
    EXPECT_EQ(saverRunOn(displays, 2, PlatformX11, true, options, 0, 0), 0);
    EXPECT_EQ(fake.closes, 1);
}

} // namespace
