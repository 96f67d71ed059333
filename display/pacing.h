// The pacing of frames by the clock: when the wait after a frame ends, and how many of the frames
// that show the same picture again, waited out in that one wait, came due before it ended.
#pragma once

#include <cstdint>

// One wait after a frame, in monotonic microseconds.
struct PacedWait {
    int64_t firstDue; // when the frame after the one just shown is due: its start
    int64_t end;      // when the wait ends: the start of the frame after the quiet ones
};

PacedWait pacedWait(
    int64_t frameStart, int64_t now, int64_t delay,
    int quietFrames); // the wait after a frame begun at frameStart and done at now, covering quietFrames frames that take no time
int quietFramesDue(const PacedWait& wait, int64_t now, int64_t delay,
                   int quietFrames); // how many of those frames were due by now: all of them once the wait has ended
