// The pacing of frames by the clock: when the wait after a frame ends, how many of the frames that
// show the same picture again, waited out in that one wait, came due before it ended, and the clock
// a display keeps of it from one frame to the next.
#pragma once

#include <cstdint>

// One wait after a frame, in monotonic microseconds.
struct PacedWait {
    int64_t firstDue; // when the frame after the one just shown is due: its start
    int64_t end;      // when the wait ends: the start of the frame after the quiet ones
};

// The wait after a frame begun at frameStart and done at now, covering quietFrames frames that take
// no time.
PacedWait pacedWait(int64_t frameStart, int64_t now, int64_t delay, int quietFrames);
// How many of those frames were due by now: all of them once the wait has ended.
int quietFramesDue(const PacedWait& wait, int64_t now, int64_t delay, int quietFrames);

// What one display's pacing keeps from one frame to the next, in monotonic microseconds, and the
// clock it reads them from.
struct PaceClock {
    int64_t (*now)();   // the display's monotonic clock
    int64_t frameStart; // when the current frame began; -1 before a run's first
    int64_t waitBegan;  // when the wait in progress began
    int64_t lastWait;   // how long the last wait took
};

// One frame's pacing as a display runs it: the wait after the frame done now, until delay has
// passed since it began and as long again for each of quietFrames that show the same picture again
// (none where everyFrame: an overlay that changes at every flip keeps each frame's own wait),
// through the display's waitUntil, which waits until that time of the clock, taking its events, and
// returns early, true, once the run is to end; the quiet frames that came due.
int paceFrame(PaceClock& clock, bool (*waitUntil)(int64_t until), int64_t delay, int quietFrames, bool everyFrame);

PacedWait
// The wait after the frame done at now, as pacedWait; a run's first frame began at now.
paceBegin(PaceClock& clock, int64_t now, int64_t delay, int quietFrames);
// The wait ended at woken: the next frame begins at its end; the quiet frames that came due.
int paceEnd(PaceClock& clock, const PacedWait& wait, int64_t woken, int64_t delay, int quietFrames);
