// Owns the frame-rate overlay on Wayland: the box as pixels, painted again only when its lines
// change, which the display draws over the bottom-left corner of every buffer it commits.
#include "host/fps_wayland.h"

#include "display/present_wayland.h"
#include "engine/render.h"
#include "host/fps.h"
#include "settings/pixelsize.h"

// The box as drawn: fpsBoxWidth x fpsBoxHeight dots of boxScale pixels (fpsScale's: 2 dots a
// frame pixel's side at most, of the largest pixel size).
constexpr int kMostDotSide = 2 * TALUVEX_LARGEST_PIXEL_SIZE;
constexpr int kMostBoxPixels = (2 * kFpsPadding + kFpsColumns * kFpsCellWidth) * kMostDotSide
                               * (2 * kFpsPadding + kFpsLines * kFpsCellHeight) * kMostDotSide;
static uint32_t boxPixels[kMostBoxPixels]; // rows of fpsBoxWidth() * boxScale pixels
static int boxScale = 0;                   // pixels to a dot's side; 0 before the first flip

static void paintBox()
{
    const int width = fpsBoxWidth() * boxScale;
    for (int y = 0; y < fpsBoxHeight() * boxScale; y++) {
        for (int x = 0; x < width; x++)
            boxPixels[y * width + x] = fpsBoxDot(x / boxScale, y / boxScale) ? 0xFFFFFFu : 0;
    }
}

void fpsDrawOnSurface(const ShownScreen& shown, int64_t now, int64_t waited)
{
    bool repaint = fpsNoteFlip(now, framesShown, waited);
    const int scale = fpsScale(shown.frameHeight, shown.size);
    if (scale != boxScale) {
        boxScale = scale;
        repaint = true;
    }
    if (fpsBoxWidth() * boxScale * fpsBoxHeight() * boxScale > kMostBoxPixels)
        return;
    if (repaint)
        paintBox();
    presentSurfaceOverlay(boxPixels, fpsBoxWidth() * boxScale, fpsBoxHeight() * boxScale);
}
