// Random colour schemes for the plotters.
#pragma once

void chooseColourSigns(); // draws new colourSigns from a clock-seeded generator
