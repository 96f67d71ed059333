// The pacing arithmetic: when a wait after a frame ends, and how many quiet frames it covered.
#include <gtest/gtest.h>

#include "display/pacing.h"

namespace {

// A frame begun at 1000 with a delay of 100: quick frames keep the pace, a slow one starts the next
// at once, and each quiet frame adds one delay.
struct WaitCase {
    int64_t frameStart, now, delay;
    int quiet;
    int64_t firstDue, end;
};

const WaitCase kWaits[] = {
    {1000, 1030, 100, 0, 1100, 1100},                                   // quick: due a delay after its start
    {1000, 1030, 100, 1, 1100, 1200},                                   // and the quiet frame a delay after that
    {1000, 1030, 100, 3, 1100, 1400}, {1000, 1250, 100, 0, 1250, 1250}, // slow: the next frame at once, no burst
    {1000, 1250, 100, 1, 1250, 1350}, {1000, 1030, 0, 1, 1030, 1030},   // no delay: nothing to wait for
};

} // namespace

TEST(Pacing, TheWaitEndsWhereEachFrameIsDue)
{
    for (const WaitCase& c : kWaits) {
        const PacedWait wait = pacedWait(c.frameStart, c.now, c.delay, c.quiet);
        EXPECT_EQ(wait.firstDue, c.firstDue) << c.now << " " << c.delay << " " << c.quiet;
        EXPECT_EQ(wait.end, c.end) << c.now << " " << c.delay << " " << c.quiet;
    }
}

// A wait cut short counts only the quiet frames whose start it passed, as frames shown each in its
// own turn would have been shown by then.
TEST(Pacing, AWaitCutShortCountsTheQuietFramesThatCameDue)
{
    const PacedWait wait = pacedWait(1000, 1030, 100, 3); // quiet frames due at 1100, 1200, 1300; the wait ends at 1400
    const struct {
        int64_t woken;
        int due;
    } cases[] = {{1030, 0}, {1099, 0}, {1100, 1}, {1199, 1}, {1200, 2}, {1300, 3}, {1399, 3}, {1400, 3}, {5000, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(quietFramesDue(wait, c.woken, 100, 3), c.due) << "woken at " << c.woken;
    EXPECT_EQ(quietFramesDue(pacedWait(1000, 1030, 0, 1), 1030, 0, 1), 1);
    EXPECT_EQ(quietFramesDue(pacedWait(1000, 1030, 100, 0), 1100, 100, 0), 0);
}

// The clock a display keeps: a run's first frame begins when it is done, each next one where the
// wait was to end even when the wait ended late, so the pace does not drift; the last wait's length
// is what the overlay shows.
TEST(Pacing, TheClockBeginsEachFrameWhereItsWaitWasToEnd)
{
    PaceClock clock = {nullptr, -1, 0, 0};
    const PacedWait first = paceBegin(clock, 1000, 100, 0);
    EXPECT_EQ(first.end, 1100);
    EXPECT_EQ(paceEnd(clock, first, 1130, 100, 0), 0);
    EXPECT_EQ(clock.lastWait, 130);
    const PacedWait second = paceBegin(clock, 1150, 100, 1); // the frame began at 1100, not at 1130
    EXPECT_EQ(second.firstDue, 1200);
    EXPECT_EQ(second.end, 1300);
    EXPECT_EQ(paceEnd(clock, second, 1250, 100, 1), 1);
    EXPECT_EQ(clock.lastWait, 100);
    clock.frameStart = -1; // a new run
    EXPECT_EQ(paceBegin(clock, 5000, 100, 0).end, 5100);
}

// One frame's pacing through a display's wait, on a clock of the test's: the wait is asked to end
// after the delay and the quiet frames, or after the delay alone where every frame changes (an
// overlay); a wait cut short counts the quiet frames due by then.
namespace {
int64_t fakeNow = 0;
int64_t askedUntil = -1;
int64_t wokenAt = -1; // where the wait leaves the clock; -1 for at its end
int64_t fakeClock()
{
    return fakeNow;
}
bool fakeWait(int64_t until)
{
    askedUntil = until;
    fakeNow = wokenAt < 0 ? until : wokenAt;
    return wokenAt >= 0;
}
} // namespace

TEST(Pacing, AFramesPaceGoesThroughTheDisplaysWait)
{
    const struct {
        int64_t began, done, woken;
        int quiet;
        bool everyFrame;
        int64_t until;
        int due;
    } cases[] = {
        {1000, 1030, -1, 0, false, 1100, 0},   // the delay after the frame began
        {1000, 1030, -1, 2, false, 1300, 2},   // and as long again for each quiet frame
        {1000, 1030, -1, 2, true, 1100, 0},    // none where every frame changes
        {1000, 1250, -1, 0, false, 1250, 0},   // a slow frame waits for nothing
        {1000, 1030, 1150, 2, false, 1300, 1}, // cut short: the quiet frames due by then
    };
    for (const auto& c : cases) {
        PaceClock clock = {fakeClock, c.began, 0, 0};
        fakeNow = c.done;
        wokenAt = c.woken;
        EXPECT_EQ(paceFrame(clock, fakeWait, 100, c.quiet, c.everyFrame), c.due) << c.began << " " << c.done;
        EXPECT_EQ(askedUntil, c.until);
        EXPECT_EQ(clock.frameStart, c.until);
        EXPECT_EQ(clock.lastWait, fakeNow - c.done);
    }
}
