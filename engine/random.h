// The process-wide pseudo-random generator: a 32-bit linear congruential state, 15-bit draws.
#pragma once

#include <cstdint>

extern uint32_t randomState; // the generator's state; only the render thread draws

void seedRandom(uint32_t seed); // sets the state to seed
int nextRandom();               // advances the state and returns a draw 0..32767

// One step of the generator on a state held elsewhere (a hot loop's register copy); returns the draw.
inline int advanceRandom(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}
