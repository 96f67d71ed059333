// The X tests' own helper: makes a plain window for the saver to draw on, and compares what a
// window shows with a raw frame file of the renderer.
//   xprobe window WxH                 maps a black window, prints its id, stays until killed
//   xprobe compare ID X Y FILE W H    the window shows FILE's W x H pixels at X, Y and black elsewhere
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static int makeWindow(Display* display, const char* size)
{
    unsigned width = 0, height = 0;
    if (std::sscanf(size, "%ux%u", &width, &height) != 2)
        return 2;
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = BlackPixel(display, screen);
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

// Pixels in the renderer's raw form: 0x00RRGGBB in 4 bytes at depth 24 and 32, 5-6-5 in 2 bytes else.
static int compare(Display* display, char** argv)
{
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const int left = std::atoi(argv[3]), top = std::atoi(argv[4]);
    const int width = std::atoi(argv[6]), height = std::atoi(argv[7]);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return 2;
    const int bytes = attributes.depth >= 24 ? 4 : 2;
    std::vector<uint8_t> expected(static_cast<size_t>(width) * height * bytes);
    FILE* file = std::fopen(argv[5], "rb");
    if (!file || std::fread(expected.data(), 1, expected.size(), file) != expected.size()) {
        std::fprintf(stderr, "xprobe: cannot read %zu bytes from %s\n", expected.size(), argv[5]);
        return 2;
    }
    std::fclose(file);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return 2;
    const unsigned long mask = bytes == 4 ? 0xFFFFFFul : 0xFFFFul;
    long wrong = 0, lit = 0;
    for (int y = 0; y < attributes.height; y++) {
        for (int x = 0; x < attributes.width; x++) {
            const unsigned long shown = XGetPixel(image, x, y) & mask;
            unsigned long wanted = 0;
            if (x >= left && x < left + width && y >= top && y < top + height) {
                const uint8_t* p = &expected[(static_cast<size_t>(y - top) * width + (x - left)) * bytes];
                wanted = bytes == 4 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[0] | p[1] << 8);
            }
            if (shown != wanted && wrong++ < 5)
                std::fprintf(stderr, "xprobe: pixel %d,%d shows %06lx, wanted %06lx\n", x, y, shown, wanted);
            lit += shown != 0;
        }
    }
    XDestroyImage(image);
    std::printf("%ld wrong, %ld lit\n", wrong, lit);
    return wrong == 0 && lit > 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    if (argc == 3 && !std::strcmp(argv[1], "window"))
        return makeWindow(display, argv[2]);
    if (argc == 8 && !std::strcmp(argv[1], "compare")) {
        const int status = compare(display, argv);
        XCloseDisplay(display);
        return status;
    }
    std::fputs("usage: xprobe window WxH | xprobe compare ID X Y FILE W H\n", stderr);
    return 2;
}
