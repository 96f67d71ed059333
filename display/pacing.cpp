// Owns the arithmetic of pacing by the clock: a frame starts delay after the one before, or at once
// when the one before took longer (no burst to catch up), and a frame that shows the same picture
// again takes no time, so its start and the next frame's are known before it is shown. The next
// frame begins where the wait was to end, whenever it really ended, so the pace does not drift.
#include "display/pacing.h"

PacedWait pacedWait(int64_t frameStart, int64_t now, int64_t delay, int quietFrames)
{
    const int64_t due = frameStart + delay;
    const int64_t first = now < due ? due : now;
    return {first, first + delay * quietFrames};
}

int quietFramesDue(const PacedWait& wait, int64_t now, int64_t delay, int quietFrames)
{
    if (now >= wait.end)
        return quietFrames;
    if (now < wait.firstDue)
        return 0;
    const int64_t due = 1 + (delay > 0 ? (now - wait.firstDue) / delay : quietFrames);
    return due < quietFrames ? static_cast<int>(due) : quietFrames;
}

PacedWait paceBegin(PaceClock& clock, int64_t now, int64_t delay, int quietFrames)
{
    if (clock.frameStart < 0)
        clock.frameStart = now;
    clock.waitBegan = now;
    return pacedWait(clock.frameStart, now, delay, quietFrames);
}

int paceFrame(PaceClock& clock, bool (*waitUntil)(int64_t until), int64_t delay, int quietFrames, bool everyFrame)
{
    const int quiet = everyFrame ? 0 : quietFrames;
    const PacedWait wait = paceBegin(clock, clock.now(), delay, quiet);
    waitUntil(wait.end);
    return paceEnd(clock, wait, clock.now(), delay, quiet);
}

int paceEnd(PaceClock& clock, const PacedWait& wait, int64_t woken, int64_t delay, int quietFrames)
{
    clock.frameStart = wait.end;
    clock.lastWait = woken - clock.waitBegan;
    return quietFramesDue(wait, woken, delay, quietFrames);
}
