// The X tests' own helper: makes a plain window for the saver to draw on, compares what a window
// shows with raw frame files of the renderer, reads the frame-rate overlay back, asks a window to
// close, and reads the pointer's image.
//   xprobe window WxH [PIXEL]         maps a window, black or of the pixel value given, prints its id,
//                                     stays until killed
//   xprobe compare ID X Y FILE W H [BX BY BW BH]  the window shows FILE's W x H pixels at X, Y and
//                                     black elsewhere, the box BW x BH at BX, BY not looked at
//   xprobe overlay ID [PIXEL]         prints the frame-rate overlay's two lines from the bottom-left
//                                     corner, drawn at pixel size PIXEL (default 1), every pixel of its
//                                     box checked against them
//   xprobe area ID X Y W H            the window shows something inside W x H at X, Y and black elsewhere
//   xprobe match ID X Y W H FILE...   prints the list positions of the files the window shows exactly
//   xprobe blocks ID N X Y W H FILE...  the same with each of the files' pixels an N x N block
//   xprobe close ID                   sends the window manager's close request (WM_DELETE_WINDOW)
//   xprobe cursor                     prints the pointer image's size and its visible pixels
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/fps.h"
#include "tests/overlay/overlay_read.h"

static int makeWindow(Display* display, const char* size, const char* background)
{
    unsigned width = 0, height = 0;
    if (std::sscanf(size, "%ux%u", &width, &height) != 2)
        return 2;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = background ? std::strtoul(background, nullptr, 0) : BlackPixel(display, screen);
    attributes.event_mask = StructureNotifyMask;
    Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, CopyFromParent,
                                  InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    XStoreName(display, window, "xprobe");
    XMapWindow(display, window);
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != MapNotify);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    while (true)
        XNextEvent(display, &event);
}

// What a window shows against what it should: the pixels inside the area that differ from the
// expected ones (any lit pixel passes when there are none) and the lit pixels outside it.
struct Shown {
    long wrong = 0; // pixels that differ from what is wanted
    long lit = 0;   // pixels inside the area that are not black
};

// The renderer's pixel as the window's visual holds it: 0x00RRGGBB at depth 24 and 32, 5-6-5 at
// depth 16, and at depth 15 the 5-6-5 pixel with green's lowest bit dropped.
static unsigned long visualPixel(const uint8_t* p, int depth)
{
    if (depth >= 24)
        return p[0] | p[1] << 8 | p[2] << 16;
    const unsigned pixel = p[0] | p[1] << 8;
    return depth == 15 ? (pixel >> 1 & 0x7FE0) | (pixel & 0x1F) : pixel;
}

static int frameBytes(int depth)
{
    return depth >= 24 ? 4 : 2;
}

// The area is W x H pixels of the expected frame from X, Y, each pixel shown as a scale x scale block.
static Shown inspect(Display* display, Window window, const int area[4], const uint8_t* expected, bool quiet,
                     const int* skipped = nullptr, int scale = 1)
{
    Shown shown;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return {1, 0};
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return {1, 0};
    const int bytes = frameBytes(attributes.depth);
    const unsigned long mask = (1ul << attributes.depth) - 1;
    const int left = area[0], top = area[1], width = area[2], height = area[3];
    for (int y = 0; y < attributes.height; y++) {
        for (int x = 0; x < attributes.width; x++) {
            if (skipped && x >= skipped[0] && x < skipped[0] + skipped[2] && y >= skipped[1]
                && y < skipped[1] + skipped[3])
                continue;
            const unsigned long pixel = XGetPixel(image, x, y) & mask;
            const bool inside = x >= left && x < left + width * scale && y >= top && y < top + height * scale;
            unsigned long wanted = 0;
            if (inside && expected)
                wanted = visualPixel(
                    &expected[(static_cast<size_t>((y - top) / scale) * width + (x - left) / scale) * bytes],
                    attributes.depth);
            const bool wrong = inside && !expected ? false : pixel != wanted;
            if (wrong && shown.wrong++ < 5 && !quiet)
                std::fprintf(stderr, "xprobe: pixel %d,%d shows %06lx, wanted %06lx\n", x, y, pixel, wanted);
            shown.lit += inside && pixel != 0;
        }
    }
    XDestroyImage(image);
    return shown;
}

static bool readFrame(const char* path, Display* display, Window window, const int area[4], std::vector<uint8_t>& frame)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    frame.resize(static_cast<size_t>(area[2]) * area[3] * frameBytes(attributes.depth));
    FILE* file = std::fopen(path, "rb");
    const bool read = file && std::fread(frame.data(), 1, frame.size(), file) == frame.size();
    if (file)
        std::fclose(file);
    if (!read)
        std::fprintf(stderr, "xprobe: cannot read %zu bytes from %s\n", frame.size(), path);
    return read;
}

// compare ID X Y FILE W H [BX BY BW BH]: exactly FILE's frame at X, Y and black elsewhere, but for
// the box when given.
static int compare(Display* display, int argc, char** argv)
{
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const int area[4] = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[6]), std::atoi(argv[7])};
    int box[4] = {};
    for (int i = 0; i < 4 && argc == 12; i++)
        box[i] = std::atoi(argv[8 + i]);
    std::vector<uint8_t> expected;
    if (!readFrame(argv[5], display, window, area, expected))
        return 2;
    const Shown shown = inspect(display, window, area, expected.data(), false, argc == 12 ? box : nullptr);
    std::printf("%ld wrong, %ld lit\n", shown.wrong, shown.lit);
    return shown.wrong == 0 && shown.lit > 0 ? 0 : 1;
}

// area ID X Y W H: something lit inside the area and black everywhere else.
static int area(Display* display, char** argv)
{
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const int box[4] = {std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6])};
    const Shown shown = inspect(display, window, box, nullptr, false);
    std::printf("%ld lit outside, %ld lit inside\n", shown.wrong, shown.lit);
    return shown.wrong == 0 && shown.lit > 0 ? 0 : 1;
}

// match ID X Y W H FILE...: prints the position in the list of every file the window shows exactly;
// blocks ID N X Y W H FILE... reads each file's pixel as an N x N block. X is argv[first].
static int match(Display* display, int argc, char** argv, int first, int scale)
{
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const int box[4] = {std::atoi(argv[first]), std::atoi(argv[first + 1]), std::atoi(argv[first + 2]),
                        std::atoi(argv[first + 3])};
    int found = 0;
    for (int i = first + 4; i < argc; i++) {
        std::vector<uint8_t> expected;
        if (!readFrame(argv[i], display, window, box, expected))
            return 2;
        const Shown shown = inspect(display, window, box, expected.data(), true, nullptr, scale);
        if (shown.wrong == 0 && shown.lit > 0) {
            std::printf("%d\n", i - first - 4);
            found++;
        }
    }
    return found ? 0 : 1;
}

// overlay ID: reads the box in the window's bottom-left corner, every pixel of it checked against
// the lines read; prints the lines without their trailing blanks.
static int overlay(Display* display, const char* id, int pixelSize)
{
    const Window window = std::strtoul(id, nullptr, 0);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || pixelSize < 1)
        return 2;
    const int scale = fpsScale(attributes.height / pixelSize, pixelSize);
    const int width = fpsBoxWidth() * scale, height = fpsBoxHeight() * scale;
    if (width > attributes.width || height > attributes.height)
        return 2;
    XImage* image = XGetImage(display, window, 0, attributes.height - height, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return 2;
    const unsigned long white = (1ul << attributes.depth) - 1;
    std::string lines[kFpsLines], why;
    const bool read = overlayRead(
        [&](int x, int y) {
            const unsigned long value = XGetPixel(image, x, y) & white;
            return value == white ? OverlayLit : value == 0 ? OverlayBlack : OverlayNeither;
        },
        scale, lines, why);
    XDestroyImage(image);
    if (!read) {
        std::fprintf(stderr, "xprobe: %s\n", why.c_str());
        return 1;
    }
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
    return 0;
}

// close ID: the window manager's close request, as a click on a title bar's close button sends it.
static int requestClose(Display* display, const char* id)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::strtoul(id, nullptr, 0);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

// cursor: the size of the pointer's image as the server shows it now, and its visible pixels.
static int cursor(Display* display)
{
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(display, &eventBase, &errorBase))
        return 2;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image)
        return 2;
    long visible = 0;
    for (long i = 0; i < static_cast<long>(image->width) * image->height; i++)
        visible += (image->pixels[i] >> 24 & 0xFF) != 0;
    std::printf("%ux%u, %ld visible\n", image->width, image->height, visible);
    XFree(image);
    return 0;
}

static int run(Display* display, int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if ((argc == 3 || argc == 4) && !std::strcmp(mode, "window"))
        return makeWindow(display, argv[2], argc == 4 ? argv[3] : nullptr);
    if ((argc == 8 || argc == 12) && !std::strcmp(mode, "compare"))
        return compare(display, argc, argv);
    if ((argc == 3 || argc == 4) && !std::strcmp(mode, "overlay"))
        return overlay(display, argv[2], argc == 4 ? std::atoi(argv[3]) : 1);
    if (argc == 7 && !std::strcmp(mode, "area"))
        return area(display, argv);
    if (argc >= 8 && !std::strcmp(mode, "match"))
        return match(display, argc, argv, 3, 1);
    if (argc >= 9 && !std::strcmp(mode, "blocks") && std::atoi(argv[3]) >= 1)
        return match(display, argc, argv, 4, std::atoi(argv[3]));
    if (argc == 3 && !std::strcmp(mode, "close"))
        return requestClose(display, argv[2]);
    if (argc == 2 && !std::strcmp(mode, "cursor"))
        return cursor(display);
    std::fputs("usage: xprobe window WxH [PIXEL] | compare ID X Y FILE W H [BX BY BW BH] | overlay ID [PIXEL] | area "
               "ID X Y W H "
               "| match ID X Y W H FILE... | blocks ID N X Y W H FILE... | close ID | cursor\n",
               stderr);
    return 2;
}

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const int status = run(display, argc, argv);
    XCloseDisplay(display);
    return status;
}
