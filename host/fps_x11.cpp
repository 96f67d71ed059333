// Owns the frame-rate overlay on X: a server-side pixmap of the box, painted again only when its
// lines change, and copied onto the window's bottom-left corner at every flip after the frame's
// puts, so whatever the partial puts of a frame wrote over the box is covered again before the
// flush. The box keeps one size for a window size, so nothing it once covered is left to repaint.
#include "host/fps_x11.h"

#include "display/present_x11.h"
#include "engine/render.h"
#include "host/fps.h"

// What the overlay draws with; made by fpsAttach, the pixmap at the first flip of a window size.
static Display* display = nullptr; // the connection
static Window window = 0;          // the window the frames go to
static int depth = 0;              // its depth, the pixmap's too
static unsigned long white = 0;    // the text's pixel: every colour bit of the window's visual
static GC context = nullptr;       // fills and copies, no graphics exposures
static Pixmap box = 0;             // the box as shown, fpsBoxWidth x fpsBoxHeight dots of boxScale pixels
static int boxScale = 0;           // pixels to a dot's side in box; 0 while there is no box

static void paintBox()
{
    static XRectangle dots[kFpsLines * kFpsColumns * kFpsGlyphWidth * kFpsGlyphHeight];
    int count = 0;
    for (int y = 0; y < fpsBoxHeight(); y++) {
        for (int x = 0; x < fpsBoxWidth(); x++) {
            if (fpsBoxDot(x, y))
                dots[count++] = {static_cast<short>(x * boxScale), static_cast<short>(y * boxScale),
                                 static_cast<unsigned short>(boxScale), static_cast<unsigned short>(boxScale)};
        }
    }
    XSetForeground(display, context, 0);
    XFillRectangle(display, box, context, 0, 0, static_cast<unsigned>(fpsBoxWidth() * boxScale),
                   static_cast<unsigned>(fpsBoxHeight() * boxScale));
    XSetForeground(display, context, white);
    XFillRectangles(display, box, context, dots, count);
}

// The hook of every flip: a new reading repaints the box, and the box goes over the frame.
static void drawOverlay(int64_t now, int64_t waited)
{
    bool repaint = fpsNoteFlip(now, framesShown, waited);
    const int scale = fpsScale(presentShown.frameHeight, presentShown.size);
    if (scale != boxScale) {
        if (box)
            XFreePixmap(display, box);
        boxScale = scale;
        box = XCreatePixmap(display, window, static_cast<unsigned>(fpsBoxWidth() * scale),
                            static_cast<unsigned>(fpsBoxHeight() * scale), static_cast<unsigned>(depth));
        repaint = true;
    }
    if (repaint)
        paintBox();
    const int height = fpsBoxHeight() * boxScale;
    XCopyArea(display, box, window, context, 0, 0, static_cast<unsigned>(fpsBoxWidth() * boxScale),
              static_cast<unsigned>(height), 0, presentShown.height - height);
}

bool fpsAttach(Display* connection, Window target)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(connection, target, &attributes))
        return false;
    display = connection;
    window = target;
    depth = attributes.depth;
    white = attributes.visual->red_mask | attributes.visual->green_mask | attributes.visual->blue_mask;
    XGCValues values;
    values.graphics_exposures = False;
    context = XCreateGC(display, window, GCGraphicsExposures, &values);
    fpsStart();
    presentOnFlip = drawOverlay;
    return true;
}

void fpsDetach()
{
    presentOnFlip = nullptr;
    if (box)
        XFreePixmap(display, box);
    if (context)
        XFreeGC(display, context);
    box = 0;
    boxScale = 0;
    context = nullptr;
}
