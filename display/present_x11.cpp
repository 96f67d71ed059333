// The render loop's presentation on X: bitmaps are XImages in MIT-SHM segments (plain XImages when
// the server refuses shared memory), the blit is a put onto the window, the flip a flush, and the
// per-frame sleep paces the frames while it reads the backend's own events (exposures, completions)
// from a connection of its own. A frame is mostly black, so uploads and puts cover only the columns
// of each band of rows that can differ from black. At a pixel size above 1 the images hold the
// frames' pixels as blocks, expanded only where an upload copies, and the margins around the blocks
// are filled black whenever the window may show anything there.
#include "display/present.h"
#include "display/present_x11.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/changes.h"
#include "display/xconn_x11.h"

// What the host attached; written before the render loop, only read while it runs.
static Display* display = nullptr;     // the connection
static Window window = 0;              // where the frames go
static Visual* visual = nullptr;       // the window's visual
static int depth = 0;                  // the window's depth
static GC context = nullptr;           // plain copy, no graphics exposures
static int plotterBits = 0;            // bits per pixel of the engine's frames: 32 or 16
static std::vector<uint16_t> pixelMap; // 16-bit visuals whose masks are not 5-6-5: engine pixel to visual pixel

// Shared memory, while the server takes it.
static bool sharedMemory = false; // the server accepts MIT-SHM segments
static int completionType = 0;    // event type of ShmCompletion

// The pixel size.
ShownScreen presentShown = {1, 0, 0, 0, 0, 0, 0}; // what presentScale set
static bool marginsUnknown = true;                 // the margins around the blocks may show anything

// Pacing.
int64_t presentDelay = 16667;                       // microseconds
int presentWakeFd = -1;                             // the host's stop: readable once the run is to end
static int64_t frameStart = -1;                     // monotonic microseconds when the current frame began
void (*presentOnFlip)(int64_t now, int64_t waited); // the host's overlay, drawn over each frame
static int64_t lastWait = 0;                        // microseconds the last presentSleep took

// The bitmaps made and not yet freed, so that a completion finds its bitmap.
static std::vector<struct X11Bitmap*> liveBitmaps;

// One bitmap of the render loop. Invariant: the image holds the last upload, and outside its change
// record's drawn spans the last upload is black; the window shows, at the last blit's place, the
// upload before the pending puts, which cover every column that differs from it. A put goes straight
// to the window, so the record keeps a history of one blit.
struct X11Bitmap {
    XImage* image;
    XShmSegmentInfo segment;
    bool shared;           // image lives in segment
    bool pending;          // a shared put is in flight; the image must not be touched
    ChangeTracker changes; // what the uploads and puts must copy
};

static int64_t monotonicMicroseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

static int maskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    return shift;
}

static int maskWidth(unsigned long mask)
{
    int width = 0;
    for (mask >>= maskShift(mask); mask & 1; mask >>= 1)
        width++;
    return width;
}

// One 5- or 6-bit field of an engine pixel placed into a visual's mask, widened by bit replication.
static unsigned long placeField(unsigned value, int bits, unsigned long mask)
{
    unsigned wide = value << (8 - bits) | value >> (2 * bits - 8);
    const int width = maskWidth(mask);
    wide = width <= 8 ? wide >> (8 - width) : wide << (width - 8);
    return (static_cast<unsigned long>(wide) << maskShift(mask)) & mask;
}

static bool pixelsPerDepth(int wantedDepth, int& bits)
{
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bits = 0;
    for (int i = 0; i < count; i++) {
        if (formats[i].depth == wantedDepth)
            bits = formats[i].bits_per_pixel;
    }
    if (formats)
        XFree(formats);
    return bits != 0;
}

int presentAttach(Display* connection, Window target, std::string& error)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(connection, target, &attributes)) {
        error = "the window is gone";
        return 0;
    }
    display = connection;
    window = target;
    visual = attributes.visual;
    depth = attributes.depth;
    int bits = 0;
    pixelsPerDepth(depth, bits);
    const unsigned long red = visual->red_mask, green = visual->green_mask, blue = visual->blue_mask;
    plotterBits = 0;
    pixelMap.clear();
    if (visual->c_class == TrueColor && (depth == 24 || depth == 32) && bits == 32 && red == 0xFF0000
        && green == 0x00FF00 && blue == 0x0000FF) {
        plotterBits = 32;
    } else if (visual->c_class == TrueColor && (depth == 15 || depth == 16) && bits == 16) {
        plotterBits = 16;
        if (red != 0xF800 || green != 0x07E0 || blue != 0x001F) {
            pixelMap.resize(65536);
            for (unsigned p = 0; p < 65536; p++) {
                pixelMap[p] = static_cast<uint16_t>(placeField(p >> 11, 5, red) | placeField((p >> 5) & 63, 6, green)
                                                    | placeField(p & 31, 5, blue));
            }
        }
    }
    if (!plotterBits) {
        char reason[160];
        std::snprintf(reason, sizeof reason,
                      "the window's visual (depth %d, %d bits a pixel, masks %06lx/%06lx/%06lx) is not supported: "
                      "it needs 16-bit or 24/32-bit TrueColor",
                      depth, bits, red, green, blue);
        error = reason;
        return 0;
    }
    // Exposures tell the backend when the window lost what it showed.
    XSelectInput(display, window, attributes.your_event_mask | ExposureMask);
    XGCValues values;
    values.graphics_exposures = False;
    values.foreground = 0;
    context = XCreateGC(display, window, GCGraphicsExposures | GCForeground, &values);
    marginsUnknown = true;
    sharedMemory = XShmQueryExtension(display);
    completionType = XShmGetEventBase(display) + ShmCompletion;
    frameStart = -1;
    return plotterBits;
}

void presentScale(const ShownScreen& shown)
{
    presentShown = shown;
    marginsUnknown = true;
}

// Black over what the blocks leave of the screen shown: strips narrower than one block on each side.
static void fillMargins()
{
    marginsUnknown = false;
    const ShownScreen& s = presentShown;
    const int right = s.left + s.frameWidth * s.size, bottom = s.top + s.frameHeight * s.size;
    const XRectangle strips[4] = {
        {0, 0, static_cast<unsigned short>(s.width), static_cast<unsigned short>(s.top)},
        {0, static_cast<short>(bottom), static_cast<unsigned short>(s.width), static_cast<unsigned short>(s.height - bottom)},
        {0, static_cast<short>(s.top), static_cast<unsigned short>(s.left), static_cast<unsigned short>(bottom - s.top)},
        {static_cast<short>(right), static_cast<short>(s.top), static_cast<unsigned short>(s.width - right),
         static_cast<unsigned short>(bottom - s.top)},
    };
    XRectangle filled[4];
    int count = 0;
    for (const XRectangle& strip : strips) {
        if (strip.width > 0 && strip.height > 0)
            filled[count++] = strip;
    }
    if (count > 0)
        XFillRectangles(display, window, context, filled, count);
}

void presentDetach()
{
    if (context)
        XFreeGC(display, context);
    context = nullptr;
    XSync(display, False);
}

bool presentSharedMemory()
{
    return sharedMemory;
}

// A segment the size of the image, attached on both sides and already marked for removal, so that
// it goes away with the last detach however the process ends; false when the server refuses it.
static bool attachSegment(X11Bitmap& bitmap)
{
    XImage* image = bitmap.image;
    bitmap.segment.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                                  IPC_CREAT | 0600);
    if (bitmap.segment.shmid < 0)
        return false;
    void* address = shmat(bitmap.segment.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(bitmap.segment.shmid, IPC_RMID, nullptr);
        return false;
    }
    bitmap.segment.shmaddr = image->data = static_cast<char*>(address);
    bitmap.segment.readOnly = True;
    xconnTrapErrors(display);
    const Bool attached = XShmAttach(display, &bitmap.segment);
    const int failed = xconnUntrapErrors(display);
    shmctl(bitmap.segment.shmid, IPC_RMID, nullptr);
    if (attached && !failed)
        return true;
    shmdt(address);
    image->data = nullptr;
    return false;
}

static X11Bitmap* makeSharedBitmap(int width, int height)
{
    X11Bitmap* bitmap = new X11Bitmap();
    bitmap->image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                    &bitmap->segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (bitmap->image && attachSegment(*bitmap)) {
        bitmap->shared = true;
        return bitmap;
    }
    if (bitmap->image)
        XDestroyImage(bitmap->image);
    delete bitmap;
    return nullptr;
}

static X11Bitmap* makePlainBitmap(int width, int height)
{
    const int bytesPerPixel = plotterBits / 8;
    char* data = static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, static_cast<size_t>(bytesPerPixel)));
    if (!data)
        return nullptr;
    XImage* image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), plotterBits,
                                 width * bytesPerPixel);
    if (!image) {
        std::free(data);
        return nullptr;
    }
    // The pixels are written in this machine's order; Xlib swaps them for a server of the other order.
    const uint16_t probe = 1;
    image->byte_order = *reinterpret_cast<const uint8_t*>(&probe) ? LSBFirst : MSBFirst;
    X11Bitmap* bitmap = new X11Bitmap();
    bitmap->image = image;
    return bitmap;
}

// A completion frees the bitmap whose segment it names; after an exposure the window may show its
// background anywhere, so every bitmap is put whole again. The connection gets no other events.
static void takeEvent(XEvent& event)
{
    if (event.type == Expose && event.xexpose.window == window) {
        marginsUnknown = true;
        for (X11Bitmap* bitmap : liveBitmaps)
            changesTargetUnknown(bitmap->changes);
    } else if (event.type == completionType) {
        const ShmSeg segment = reinterpret_cast<XShmCompletionEvent&>(event).shmseg;
        for (X11Bitmap* bitmap : liveBitmaps) {
            if (bitmap->shared && bitmap->segment.shmseg == segment)
                bitmap->pending = false;
        }
    }
}

// Takes events until the bitmap's shared put has completed. A put that failed raises an
// error instead of a completion, so after a second the wait gives up.
static void waitIdle(X11Bitmap* bitmap)
{
    const int64_t deadline = monotonicMicroseconds() + 1000000;
    while (bitmap->pending) {
        if (XPending(display) == 0) {
            const int64_t left = deadline - monotonicMicroseconds();
            if (left <= 0)
                break;
            xconnWait(display, -1, left);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        takeEvent(event);
    }
    bitmap->pending = false;
}

void* presentMakeBitmap(int width, int height, int, const void* initialBits)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // The image holds the bitmap's pixels as blocks of the pixel size; its record counts pixels.
    const int size = presentShown.size;
    X11Bitmap* bitmap = sharedMemory ? makeSharedBitmap(width * size, height * size) : nullptr;
    if (!bitmap) {
        sharedMemory = false;
        bitmap = makePlainBitmap(width * size, height * size);
    }
    if (!bitmap)
        return nullptr;
    // Nothing is known of the image yet, so the first upload copies it all.
    if (!changesOpen(bitmap->changes, width, height, 1)) {
        presentFreeBitmap(bitmap);
        return nullptr;
    }
    liveBitmaps.push_back(bitmap);
    if (initialBits)
        presentUpload(bitmap, static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{plotterBits / 8} * width * height)),
                      initialBits);
    return bitmap;
}

// Copies columns first..end-1 of one row into the image's row, mapped to the visual's pixels when
// its 16-bit masks differ from the engine's.
static void copyColumns(char* target, const char* from, ColumnSpan span, int pixelBytes)
{
    if (pixelMap.empty()) {
        std::memcpy(target + static_cast<size_t>(span.first) * pixelBytes,
                    from + static_cast<size_t>(span.first) * pixelBytes,
                    static_cast<size_t>(span.end - span.first) * pixelBytes);
        return;
    }
    const uint16_t* in = reinterpret_cast<const uint16_t*>(from);
    uint16_t* out = reinterpret_cast<uint16_t*>(target);
    for (int x = span.first; x < span.end; x++)
        out[x] = pixelMap[in[x]];
}

// Rows and columns of one part of a frame into the image as blocks of the pixel size: each pixel
// repeated across its block's first row, mapped as copyColumns maps it, that row copied below.
template <typename Pixel>
static void expandPart(XImage* image, const char* source, size_t rowBytes, const BandRect& part)
{
    const int size = presentShown.size;
    const size_t blockRowBytes = static_cast<size_t>(part.right - part.left) * size * sizeof(Pixel);
    for (int row = part.top; row < part.bottom; row++) {
        const Pixel* in = reinterpret_cast<const Pixel*>(source + static_cast<size_t>(row) * rowBytes);
        char* first = image->data + static_cast<size_t>(row) * size * image->bytes_per_line
                      + static_cast<size_t>(part.left) * size * sizeof(Pixel);
        Pixel* out = reinterpret_cast<Pixel*>(first);
        for (int x = part.left; x < part.right; x++) {
            Pixel pixel = in[x];
            if constexpr (sizeof(Pixel) == 2) {
                if (!pixelMap.empty())
                    pixel = pixelMap[pixel];
            }
            for (int k = 0; k < size; k++)
                *out++ = pixel;
        }
        for (int k = 1; k < size; k++)
            std::memcpy(first + static_cast<size_t>(k) * image->bytes_per_line, first, blockRowBytes);
    }
}

void presentUpload(void* handle, int32_t byteCount, const void* pixels)
{
    X11Bitmap* bitmap = static_cast<X11Bitmap*>(handle);
    if (!bitmap || !pixels || byteCount <= 0)
        return;
    waitIdle(bitmap);
    XImage* image = bitmap->image;
    const int pixelBytes = plotterBits / 8;
    const int width = bitmap->changes.width, height = bitmap->changes.height;
    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    const int rows = byteCount / static_cast<int64_t>(rowBytes) < height
                         ? static_cast<int>(byteCount / static_cast<int64_t>(rowBytes))
                         : height;
    const char* source = static_cast<const char*>(pixels);
    // A short upload leaves the rows below it as they were, which may be anything: copy whole rows
    // and put the whole bitmap next.
    const BandRect shortPart = {0, 0, width, rows};
    int count = 1;
    const BandRect* parts = &shortPart;
    if (rows < height) {
        changesUnknown(bitmap->changes, shortPart);
        changesTargetUnknown(bitmap->changes);
    } else if (presentShown.size > 1) {
        // Blocks cost the square of the size a pixel: the engine's record says what changed, and an
        // identical frame expands nothing.
        count = changesToUploadFrame(bitmap->changes, source, rowBytes, pixelBytes, 0);
        parts = bitmap->changes.parts;
    } else {
        changesScanFrame(bitmap->changes, source, rowBytes, pixelBytes);
        count = changesToUpload(bitmap->changes, 0);
        parts = bitmap->changes.parts;
    }
    for (int i = 0; i < count; i++) {
        if (presentShown.size > 1) {
            if (pixelBytes == 4)
                expandPart<uint32_t>(image, source, rowBytes, parts[i]);
            else
                expandPart<uint16_t>(image, source, rowBytes, parts[i]);
            continue;
        }
        const ColumnSpan columns = {parts[i].left, parts[i].right};
        for (int row = parts[i].top; row < parts[i].bottom; row++)
            copyColumns(image->data + static_cast<size_t>(row) * image->bytes_per_line,
                        source + static_cast<size_t>(row) * rowBytes, columns, pixelBytes);
    }
}

// Puts columns and rows of the bitmap onto the window at its place, as blocks of the pixel size
// from where the blocks begin; the last shared put of a blit asks for the completion that frees the
// image.
static void putPart(X11Bitmap* bitmap, int x, int y, int left, int top, int width, int height, bool last)
{
    const int size = presentShown.size;
    const int fromX = left * size, fromY = top * size;
    const int toX = presentShown.left + (x + left) * size, toY = presentShown.top + (y + top) * size;
    const unsigned w = static_cast<unsigned>(width * size), h = static_cast<unsigned>(height * size);
    if (bitmap->shared) {
        XShmPutImage(display, window, context, bitmap->image, fromX, fromY, toX, toY, w, h, last);
        bitmap->pending = last;
    } else {
        XPutImage(display, window, context, bitmap->image, fromX, fromY, toX, toY, w, h);
    }
}

void presentBlit(void* handle, int x, int y, int width, int height)
{
    X11Bitmap* bitmap = static_cast<X11Bitmap*>(handle);
    if (!bitmap)
        return;
    waitIdle(bitmap);
    if (marginsUnknown)
        fillMargins();
    // The window shows the upload before: only the changed spans, within the blit's size, are put.
    const int count = changesToBlit(bitmap->changes, x, y, width, height, 0);
    for (int i = 0; i < count; i++) {
        const BandRect& part = bitmap->changes.parts[i];
        putPart(bitmap, x, y, part.left, part.top, part.right - part.left, part.bottom - part.top, i == count - 1);
    }
}

void presentFlip()
{
    if (presentOnFlip)
        presentOnFlip(monotonicMicroseconds(), lastWait);
    XFlush(display);
}

void presentFreeBitmap(void* handle)
{
    X11Bitmap* bitmap = static_cast<X11Bitmap*>(handle);
    if (!bitmap)
        return;
    waitIdle(bitmap);
    if (bitmap->shared) {
        XShmDetach(display, &bitmap->segment);
        XSync(display, False);
        shmdt(bitmap->segment.shmaddr);
        bitmap->image->data = nullptr;
    }
    XDestroyImage(bitmap->image);
    changesClose(bitmap->changes);
    std::erase(liveBitmaps, bitmap);
    delete bitmap;
}

// Takes every event already received.
static void takeEvents()
{
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        takeEvent(event);
    }
}

// Waits until presentDelay has passed since the frame began, taking events meanwhile, or until the
// host's stop is readable. Frames keep their pace exactly while they are quick; a frame that took
// longer starts the next one at once, with no burst to catch up.
void presentSleep()
{
    const int64_t now = monotonicMicroseconds();
    if (frameStart < 0)
        frameStart = now;
    const int64_t due = frameStart + presentDelay;
    takeEvents();
    bool stopped = false;
    while (!stopped) {
        const int64_t left = due - monotonicMicroseconds();
        if (left <= 0)
            break;
        stopped = xconnWait(display, presentWakeFd, left);
        takeEvents();
    }
    frameStart = now < due ? due : now;
    lastWait = monotonicMicroseconds() - now;
}

// The window is the host's; nothing to do here, the host ends its own loop.
void presentRequestClose()
{
}
