// Owns the draw of a random colour scheme into colourSigns.
#include "engine/colour.h"

#include "engine/clock.h"
#include "engine/plot.h"
#include "engine/random.h"

void chooseColourSigns()
{
    seedRandom(static_cast<uint32_t>(clockSeconds()));
    colourSigns.first = nextRandom() % 2 == 1 ? -1 : 1;
    colourSigns.second = nextRandom() % 2 == 1 ? -1 : 1;
    colourSigns.third = nextRandom() % 2 == 1 ? -1 : 1;
    // All channels alike would be a plain grey or its negative: take out the first channel instead.
    if (colourSigns.first == -1 && colourSigns.second == -1 && colourSigns.third == -1) {
        colourSigns.first = 0;
        colourSigns.third = 1;
    } else if (colourSigns.first == 1 && colourSigns.second == 1 && colourSigns.third == 1) {
        colourSigns.first = 0;
        colourSigns.third = -1;
    }
}
