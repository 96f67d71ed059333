// Owns the generator state shared by the bounds pass, the plotters, deformation and colour choice.
#include "engine/random.h"

uint32_t randomState = 0; // advanced by every draw

void seedRandom(uint32_t seed)
{
    randomState = seed;
}

int nextRandom()
{
    return advanceRandom(randomState);
}
