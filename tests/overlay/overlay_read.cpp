// Owns the tests' reading of the frame-rate overlay: the font and the box's layout are the saver's own.
#include "tests/overlay/overlay_read.h"

#include "host/fps.h"

// Whether the dot at x, y of the box shows lit or black, every pixel of its square alike; false with
// lit untouched when neither.
static bool readDot(const std::function<OverlayPixel(int x, int y)>& pixel, int scale, int x, int y, bool& lit)
{
    // The top-left pixel sets the colour the rest of the square must share. At scale 2, dot 3,1
    // covers pixels 6 to 7 across and 2 to 3 down.
    const OverlayPixel first = pixel(x * scale, y * scale);
    if (first == OverlayNeither)
        return false;
    for (int dy = 0; dy < scale; dy++) {
        for (int dx = 0; dx < scale; dx++) {
            if (pixel(x * scale + dx, y * scale + dy) != first)
                return false;
        }
    }
    // Written only once the whole square agrees, so a caller may use lit only after a true return.
    lit = first == OverlayLit;
    return true;
}

bool overlayRead(const std::function<OverlayPixel(int x, int y)>& pixel, int scale, std::string lines[2],
                 std::string& why)
{
    // Fills fpsText cell by cell, since the second pass compares the picture with what fpsBoxDot
    // draws. The lines read stay in fpsText afterwards, on failure too.
    for (int line = 0; line < kFpsLines; line++) {
        for (int column = 0; column < kFpsColumns; column++) {
            // Counted in dots, not pixels; readDot applies the scale.
            const int left = kFpsPadding + column * kFpsCellWidth, top = kFpsPadding + line * kFpsCellHeight;
            char found = 0;
            // The first character whose dots all match wins, and found ends the search.
            for (const char* c = kFpsCharacters; *c && !found; c++) {
                bool fits = true;
                for (int row = 0; row < kFpsGlyphHeight && fits; row++) {
                    for (int dot = 0; dot < kFpsGlyphWidth && fits; dot++) {
                        bool lit = false;
                        // A dot neither lit nor black fails the character at once, before lit is
                        // compared.
                        fits = readDot(pixel, scale, left + dot, top + row, lit) && lit == fpsGlyphDot(*c, dot, row);
                    }
                }
                found = fits ? *c : 0;
            }
            if (!found) {
                why = "character " + std::to_string(column) + " of line " + std::to_string(line)
                      + " is none the overlay draws";
                return false;
            }
            fpsText[line][column] = found;
        }
        fpsText[line][kFpsColumns] = '\0';
    }
    // Glyph matching looks at glyph dots alone, so this pass goes over the whole box and catches
    // stray dots outside them.
    for (int y = 0; y < fpsBoxHeight(); y++) {
        for (int x = 0; x < fpsBoxWidth(); x++) {
            bool lit = false;
            if (!readDot(pixel, scale, x, y, lit) || lit != fpsBoxDot(x, y)) {
                why =
                    "the overlay's dot " + std::to_string(x) + "," + std::to_string(y) + " is not what its lines draw";
                return false;
            }
        }
    }
    for (int line = 0; line < kFpsLines; line++) {
        lines[line] = fpsText[line];
        // On a line of blanks find_last_not_of gives npos, which plus 1 wraps to 0, so the whole
        // line is erased.
        lines[line].erase(lines[line].find_last_not_of(' ') + 1);
    }
    return true;
}
