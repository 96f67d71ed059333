// Reading the frame-rate overlay back from a picture of the screen, for the X and Wayland tests:
// each cell of the box matched against the saver's font, then every dot of the box checked against
// the lines read.
#pragma once

#include <functional>
#include <string>

// What a pixel of the picture is: lit (every colour bit set), black, or neither.
enum OverlayPixel {
    OverlayLit,
    OverlayBlack,
    OverlayNeither,
};

// Reads the box whose top-left pixel is pixel(0, 0), each dot a scale x scale square; lines gets
// the two lines without their trailing blanks. False, with why, when the box is not one the overlay draws.
bool overlayRead(const std::function<OverlayPixel(int x, int y)>& pixel, int scale, std::string lines[2],
                 std::string& why);
