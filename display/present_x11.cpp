// The render loop's presentation on X: bitmaps are XImages in MIT-SHM segments (plain XImages when
// the server refuses shared memory), the blit is a put onto the window, the flip a flush, and the
// per-frame sleep paces the frames while it reads the backend's own events (exposures, completions)
// from a connection of its own. A frame is mostly black and changes little: where the engine tells
// which elements changed, the image is brought up to date element by element and the window gets
// just the changed pixels, drawn as points grouped by pixel value, or the changed bands as puts
// where that is cheaper; elsewhere uploads and puts cover the columns of each band of rows that can
// differ from black. At a pixel size above 1 the image holds the frames' pixels as blocks, changed
// pixels are filled as blocks. Whenever the window may show anything outside what a blit covers
// (at the start, after an exposure), everything around it is filled black: the border around the
// drawing area and the margins around the blocks.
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
#include "display/pacing.h"
#include "display/xconn_x11.h"
#include "engine/stores.h"

// What the host attached; written before the render loop, only read while it runs.
static Display* display = nullptr;     // the connection
static Window window = 0;              // where the frames go
static Visual* visual = nullptr;       // the window's visual
static int depth = 0;                  // the window's depth
static GC context = nullptr;           // plain copy, no graphics exposures
static int plotterBits = 0;            // bits per pixel of the engine's frames: 32 or 16
static std::vector<uint16_t> pixelMap; // 16-bit visuals whose masks are not 5-6-5: engine pixel to visual pixel

// Shared memory, while the server takes it.
static bool sharedMemory = false;   // the server accepts MIT-SHM segments
static int completionType = 0;      // event type of ShmCompletion
static bool completionsCome = true; // no completion was found lost; after one, a round trip settles each put at once

constexpr int64_t kCompletionWait = 100000; // microseconds a completion may take before a round trip settles the put

// The pixel size.
ShownScreen presentShown = {1, 0, 0, 0, 0, 0, 0}; // what presentScale set
static bool marginsUnknown = true;                // the window around the next blit may show anything

// Pacing.
int64_t presentDelay = 16667;                       // microseconds
int presentWakeFd = -1;                             // the host's stop: readable once the run is to end
static int64_t frameStart = -1;                     // monotonic microseconds when the current frame began
void (*presentOnFlip)(int64_t now, int64_t waited); // the host's overlay, drawn over each frame
static int64_t lastWait = 0;                        // microseconds the last presentSleep took
int64_t presentSentBytes = 0;                       // what the frames handed the server so far

// The bytes of the requests beside their pixels and points, as the protocol sizes them.
constexpr int kPutRequestBytes = 40;        // one image put, shared or not
constexpr int kPointsRequestBytes = 12;     // a request of points or of blocks, these apart
constexpr int kForegroundRequestBytes = 16; // the change of the drawing pixel before a group of points
constexpr int kBlockBytes = 8;              // one filled block in a request of rectangles
constexpr int kMostBlockPoints = 4;         // pixels of a block small enough to draw as points

// The bitmaps made and not yet freed, so that a completion finds its bitmap.
static std::vector<struct X11Bitmap*> liveBitmaps;

// Changed pixels drawn as points: how many a bitmap keeps room for, and what one costs the server
// against one pixel of a put. Pixel values are grouped through a small open table; a frame holds at
// most one value per intensity and black, so the groups never run out in practice.
constexpr int32_t kMostPoints = 1 << 17; // changed pixels one frame may draw as points
constexpr int kPointCost = 24;           // pixels of a put that cost the server as much as one point
constexpr int kGroupSlots = 1024;        // slots of the value table, a power of two
constexpr int kMostGroups = 512;         // distinct pixel values one frame may draw as points
static int16_t slotGroup[kGroupSlots];   // the group of each slot's value, -1 for a free slot between frames
static uint32_t groupPixel[kMostGroups]; // the pixel value of each group of the frame at hand
static int32_t groupFirst[kMostGroups];  // its count, then where its points start

// One bitmap of the render loop. Invariant: the image holds the last upload except in its stale
// spans, which are brought up to date from the last upload's frame before anything is put from the
// image; outside its change record's drawn spans the last upload is black; the window shows, at the
// last blit's place, the upload before the pending puts and points, which cover every pixel that
// differs from it. A put goes straight to the window, so the record keeps a history of one blit.
struct X11Bitmap {
    XImage* image;
    XShmSegmentInfo segment;
    bool shared;           // image lives in segment
    bool pending;          // a shared put is in flight; the image must not be touched
    ChangeTracker changes; // what the uploads and puts must copy
    int32_t pointRoom;     // entries of the point lists
    int32_t pointCount;    // pixels the last upload changed, listed below; -1 when they are not listed
    XPoint* pointAt;       // column and row of each changed pixel, in the order found
    uint32_t* pointPixel;  // its new pixel value
    uint16_t* pointGroup;  // its group of equal values
    XPoint* groupedPoints; // the points again, placed on the window and grouped by value
    XRectangle* blocks;    // at a pixel size above 1: the grouped points as the blocks filled on the window
    XPoint* blockPoints;   // or, for blocks of at most kMostBlockPoints pixels, as the points of those blocks
    ColumnSpan* stale;     // per band, where the image may lag behind the last upload
    bool anyStale;         // some band is stale
    const char* lastFrame; // the frame of the last upload that left the image stale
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
    context = XCreateGC(display, window, GCGraphicsExposures, &values);
    marginsUnknown = true;
    std::fill(slotGroup, slotGroup + kGroupSlots, static_cast<int16_t>(-1));
    sharedMemory = XShmQueryExtension(display);
    completionType = XShmGetEventBase(display) + ShmCompletion;
    completionsCome = true;
    frameStart = -1;
    return plotterBits;
}

void presentScale(const ShownScreen& shown)
{
    presentShown = shown;
    marginsUnknown = true;
}

// Black over what the blit of width x height frame pixels at x, y leaves of the screen shown: the
// border around the drawing area and the strips narrower than one block on each side.
static void fillMargins(int x, int y, int width, int height)
{
    marginsUnknown = false;
    ScreenStrip strips[4];
    const int count = shownBorder(presentShown, x, y, width, height, strips);
    XRectangle filled[4];
    for (int i = 0; i < count; i++)
        filled[i] = {static_cast<short>(strips[i].x), static_cast<short>(strips[i].y),
                     static_cast<unsigned short>(strips[i].width), static_cast<unsigned short>(strips[i].height)};
    if (count == 0)
        return;
    XSetForeground(display, context, 0);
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
// background anywhere, so every bitmap is put whole again and all around it is filled black. The
// connection gets no other events.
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

static void takeEvents();

// Takes events until the bitmap's shared put has completed. A put that failed raises an error
// instead of a completion, and a server may lose completions altogether, so one that has not come
// within kCompletionWait is settled by a round trip: once the server answers, the put is done, and
// its completion, if sent, came before the answer. After a completion found lost so, every later
// put is settled by a round trip at once, and no frame waits for a completion again.
static void waitIdle(X11Bitmap* bitmap)
{
    const int64_t deadline = monotonicMicroseconds() + (completionsCome ? kCompletionWait : 0);
    while (bitmap->pending) {
        if (XPending(display) == 0) {
            const int64_t left = deadline - monotonicMicroseconds();
            if (left <= 0) {
                XSync(display, False);
                takeEvents();
                completionsCome = completionsCome && !bitmap->pending;
                break;
            }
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
    const int64_t pixels = int64_t{width} * height;
    bitmap->pointRoom = static_cast<int32_t>(pixels < kMostPoints ? pixels : kMostPoints);
    bitmap->pointCount = -1;
    const size_t room = static_cast<size_t>(bitmap->pointRoom);
    bitmap->pointAt = static_cast<XPoint*>(std::malloc(room * sizeof(XPoint)));
    bitmap->pointPixel = static_cast<uint32_t*>(std::malloc(room * sizeof(uint32_t)));
    bitmap->pointGroup = static_cast<uint16_t*>(std::malloc(room * sizeof(uint16_t)));
    bitmap->groupedPoints = static_cast<XPoint*>(std::malloc(room * sizeof(XPoint)));
    if (size > 1 && size * size <= kMostBlockPoints)
        bitmap->blockPoints = static_cast<XPoint*>(std::malloc(room * size * size * sizeof(XPoint)));
    else if (size > 1)
        bitmap->blocks = static_cast<XRectangle*>(std::malloc(room * sizeof(XRectangle)));
    bitmap->stale = static_cast<ColumnSpan*>(std::calloc(static_cast<size_t>(bandCount(height)), sizeof(ColumnSpan)));
    if (!changesOpen(bitmap->changes, width, height, 1) || !bitmap->pointAt || !bitmap->pointPixel
        || !bitmap->pointGroup || !bitmap->groupedPoints || !bitmap->stale
        || (size > 1 && !bitmap->blocks && !bitmap->blockPoints)) {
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

// The visual's pixel of an engine pixel.
static uint32_t visualPixel(const char* frame, int32_t index, int pixelBytes)
{
    if (pixelBytes == 4)
        return reinterpret_cast<const uint32_t*>(frame)[index];
    const uint16_t pixel = reinterpret_cast<const uint16_t*>(frame)[index];
    return pixelMap.empty() ? pixel : pixelMap[pixel];
}

// Notes the listed elements of the frame as the points of the next blit, each with its pixel in the
// frame, while there is room; with lit false, only those the frame now holds black (the others are
// stored again, and listed with the stores). The elements lie anywhere in a frame far larger than
// the caches, so they go in batches: every address of a batch is asked for before it is read.
static void takeElements(X11Bitmap* bitmap, const char* frame, const int32_t* elements, int32_t count, bool lit)
{
    constexpr int32_t kBatch = 32;
    const int width = bitmap->changes.width;
    const uint64_t reciprocal = rowReciprocal(width);
    const int pixelBytes = plotterBits / 8;
    int32_t points = bitmap->pointCount;
    for (int32_t first = 0; first < count && points >= 0; first += kBatch) {
        const int32_t batch = count - first < kBatch ? count - first : kBatch;
        for (int32_t j = 0; j < batch; j++)
            __builtin_prefetch(frame + static_cast<size_t>(elements[first + j]) * pixelBytes);
        for (int32_t j = 0; j < batch; j++) {
            const int32_t index = elements[first + j];
            const uint32_t pixel = visualPixel(frame, index, pixelBytes);
            if (!lit && pixel != 0)
                continue;
            if (points == bitmap->pointRoom) {
                points = -1;
                break;
            }
            const int row = rowOfElement(index, reciprocal);
            bitmap->pointAt[points] = {static_cast<short>(index - row * width), static_cast<short>(row)};
            bitmap->pointPixel[points] = pixel;
            points++;
        }
    }
    bitmap->pointCount = points;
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

// Copies a part of the frame into the image, as blocks at a pixel size above 1.
static void copyPart(X11Bitmap* bitmap, const char* frame, const BandRect& part)
{
    XImage* image = bitmap->image;
    const int pixelBytes = plotterBits / 8;
    const size_t rowBytes = static_cast<size_t>(bitmap->changes.width) * pixelBytes;
    if (presentShown.size > 1) {
        if (pixelBytes == 4)
            expandPart<uint32_t>(image, frame, rowBytes, part);
        else
            expandPart<uint16_t>(image, frame, rowBytes, part);
        return;
    }
    const ColumnSpan columns = {part.left, part.right};
    for (int row = part.top; row < part.bottom; row++)
        copyColumns(image->data + static_cast<size_t>(row) * image->bytes_per_line,
                    frame + static_cast<size_t>(row) * rowBytes, columns, pixelBytes);
}

// Brings the image's stale spans within rows up to date from the frame; below them the image is
// left as it is, as a short upload leaves it.
static void freshen(X11Bitmap* bitmap, const char* frame, int rows)
{
    if (!bitmap->anyStale)
        return;
    const int height = bitmap->changes.height;
    for (int band = 0; band < bandCount(height); band++) {
        ColumnSpan& stale = bitmap->stale[band];
        const int top = band * kBandRows;
        const int bottom = top + kBandRows < rows ? top + kBandRows : rows;
        if (stale.first < stale.end && top < bottom)
            copyPart(bitmap, frame, {stale.first, top, stale.end, bottom});
        stale = {0, 0};
    }
    bitmap->anyStale = false;
}

void presentUpload(void* handle, int32_t byteCount, const void* pixels)
{
    X11Bitmap* bitmap = static_cast<X11Bitmap*>(handle);
    if (!bitmap || !pixels || byteCount <= 0)
        return;
    waitIdle(bitmap);
    const int pixelBytes = plotterBits / 8;
    const int width = bitmap->changes.width, height = bitmap->changes.height;
    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    const int rows = byteCount / static_cast<int64_t>(rowBytes) < height
                         ? static_cast<int>(byteCount / static_cast<int64_t>(rowBytes))
                         : height;
    const char* source = static_cast<const char*>(pixels);
    // Points stand for the changes since the last blit only when one upload came between.
    const bool blitSince = bitmap->pointCount == -2;
    bitmap->pointCount = -1;
    ChangeTracker& changes = bitmap->changes;
    if (rows == height) {
        const FrameChanges frame = frameChanges(source, changes.serial);
        if (frame.known && changesFitEngine(changes)) {
            // The window and the record hold the frame the engine's lists start from: the listed
            // elements are the points, and the image is left stale where the frame changed, to be
            // brought up to date only if a put needs it.
            bitmap->pointCount = blitSince ? 0 : -1;
            if (frame.serial == changes.serial)
                return;
            changesListLit(changes, frame.stored, frame.storedCount);
            const int count = changesToUpload(changes, 0);
            for (int i = 0; i < count; i++) {
                const BandRect& part = changes.parts[i];
                for (int band = part.top / kBandRows; band * kBandRows < part.bottom; band++)
                    bitmap->stale[band] = spanHull(bitmap->stale[band], {part.left, part.right});
            }
            bitmap->anyStale = bitmap->anyStale || count > 0;
            bitmap->lastFrame = source;
            takeElements(bitmap, source, frame.cleared, frame.clearedCount, false);
            takeElements(bitmap, source, frame.stored, frame.storedCount, true);
            changes.serial = frame.serial;
            return;
        }
    }
    freshen(bitmap, source, rows);
    // A short upload leaves the rows below it as they were, which may be anything: copy whole rows
    // and put the whole bitmap next.
    const BandRect shortPart = {0, 0, width, rows};
    int count = 1;
    const BandRect* parts = &shortPart;
    if (rows < height) {
        changesUnknown(changes, shortPart);
        changesTargetUnknown(changes);
    } else {
        const FrameChanges frame = frameChanges(source, 0);
        changesScanFrame(changes, source, rowBytes, pixelBytes);
        changes.serial = frame.serial;
        count = changesToUpload(changes, 0);
        parts = changes.parts;
    }
    for (int i = 0; i < count; i++)
        copyPart(bitmap, source, parts[i]);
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
    presentSentBytes += kPutRequestBytes + int64_t{w} * h * (plotterBits / 8);
    if (bitmap->shared) {
        XShmPutImage(display, window, context, bitmap->image, fromX, fromY, toX, toY, w, h, last);
        bitmap->pending = last;
    } else {
        XPutImage(display, window, context, bitmap->image, fromX, fromY, toX, toY, w, h);
    }
}

// The grouped points at a pixel size above 1: each a block on the window from where the blocks
// begin, one request per pixel value; groupEnd holds where each group ends. The X server sets up
// each filled rectangle at a cost of more than four points, so a block of up to kMostBlockPoints
// pixels is drawn as its points, a larger one filled.
static void fillBlocks(X11Bitmap* bitmap, int groups, const int32_t* groupEnd)
{
    const int size = presentShown.size;
    int32_t first = 0;
    for (int g = 0; g < groups; g++) {
        XSetForeground(display, context, groupPixel[g]);
        const int32_t count = groupEnd[g] - first;
        if (bitmap->blockPoints) {
            XPoint* out = bitmap->blockPoints;
            for (int32_t i = first; i < groupEnd[g]; i++) {
                const XPoint at = bitmap->groupedPoints[i];
                const int left = presentShown.left + at.x * size, top = presentShown.top + at.y * size;
                for (int row = 0; row < size; row++) {
                    for (int column = 0; column < size; column++)
                        *out++ = {static_cast<short>(left + column), static_cast<short>(top + row)};
                }
            }
            XDrawPoints(display, window, context, bitmap->blockPoints, count * size * size, CoordModeOrigin);
            presentSentBytes += int64_t{count} * size * size * static_cast<int64_t>(sizeof(int16_t) * 2);
        } else {
            for (int32_t i = first; i < groupEnd[g]; i++) {
                const XPoint at = bitmap->groupedPoints[i];
                bitmap->blocks[i] = {static_cast<short>(presentShown.left + at.x * size),
                                     static_cast<short>(presentShown.top + at.y * size),
                                     static_cast<unsigned short>(size), static_cast<unsigned short>(size)};
            }
            XFillRectangles(display, window, context, bitmap->blocks + first, count);
            presentSentBytes += int64_t{count} * kBlockBytes;
        }
        presentSentBytes += kPointsRequestBytes + kForegroundRequestBytes;
        first = groupEnd[g];
    }
}

// Draws the count changed pixels of the bitmap at (x, y) as points, one request of points per pixel
// value, the values found through the open table; false, with nothing sent, when there are more
// values than groups.
static bool drawPoints(X11Bitmap* bitmap, int32_t count, int x, int y)
{
    int groups = 0;
    bool fits = true;
    for (int32_t i = 0; i < count; i++) {
        const uint32_t pixel = bitmap->pointPixel[i];
        unsigned slot = (pixel * 2654435761u) >> 22;
        while (slotGroup[slot] >= 0 && groupPixel[slotGroup[slot]] != pixel)
            slot = (slot + 1) & (kGroupSlots - 1);
        if (slotGroup[slot] < 0) {
            if (groups == kMostGroups) {
                fits = false;
                break;
            }
            slotGroup[slot] = static_cast<int16_t>(groups);
            groupPixel[groups] = pixel;
            groupFirst[groups] = 0;
            groups++;
        }
        bitmap->pointGroup[i] = static_cast<uint16_t>(slotGroup[slot]);
        groupFirst[slotGroup[slot]]++;
    }
    // The table is made free again through the values it holds.
    for (int g = 0; g < groups; g++) {
        unsigned slot = (groupPixel[g] * 2654435761u) >> 22;
        while (slotGroup[slot] != g)
            slot = (slot + 1) & (kGroupSlots - 1);
        slotGroup[slot] = -1;
    }
    if (!fits)
        return false;
    int32_t position = 0;
    for (int g = 0; g < groups; g++) {
        const int32_t inGroup = groupFirst[g];
        groupFirst[g] = position;
        position += inGroup;
    }
    for (int32_t i = 0; i < count; i++) {
        const XPoint at = bitmap->pointAt[i];
        bitmap->groupedPoints[groupFirst[bitmap->pointGroup[i]]++] = {static_cast<short>(at.x + x),
                                                                      static_cast<short>(at.y + y)};
    }
    if (presentShown.size > 1) {
        fillBlocks(bitmap, groups, groupFirst);
        return true;
    }
    int32_t first = 0;
    presentSentBytes += int64_t{count} * static_cast<int64_t>(sizeof(int16_t) * 2)
                        + int64_t{groups} * (kPointsRequestBytes + kForegroundRequestBytes);
    for (int g = 0; g < groups; g++) {
        XSetForeground(display, context, groupPixel[g]);
        XDrawPoints(display, window, context, bitmap->groupedPoints + first, groupFirst[g] - first, CoordModeOrigin);
        first = groupFirst[g];
    }
    return true;
}

void presentBlit(void* handle, int x, int y, int width, int height)
{
    X11Bitmap* bitmap = static_cast<X11Bitmap*>(handle);
    if (!bitmap)
        return;
    waitIdle(bitmap);
    if (marginsUnknown)
        fillMargins(x, y, width, height);
    // The window shows the upload before: only the changed pixels, within the blit's size, are sent,
    // as points where they are listed and cost less than the puts of their bands.
    const ChangeTracker& changes = bitmap->changes;
    const bool samePlace = changes.wholeBlitsLeft == 0 && x == changes.placeX && y == changes.placeY
                           && width == changes.placeWidth && height == changes.placeHeight
                           && width == changes.width && height == changes.height;
    const int32_t points = bitmap->pointCount;
    bitmap->pointCount = -2;
    const int count = changesToBlit(bitmap->changes, x, y, width, height, 0);
    if (samePlace && points >= 0) {
        int64_t putPixels = 0;
        for (int i = 0; i < count; i++) {
            const BandRect& part = changes.parts[i];
            putPixels += int64_t{part.right - part.left} * (part.bottom - part.top);
        }
        if (int64_t{points} * kPointCost <= putPixels && drawPoints(bitmap, points, x, y))
            return;
    }
    freshen(bitmap, bitmap->lastFrame, changes.height);
    for (int i = 0; i < count; i++) {
        const BandRect& part = changes.parts[i];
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
    std::free(bitmap->pointAt);
    std::free(bitmap->pointPixel);
    std::free(bitmap->pointGroup);
    std::free(bitmap->groupedPoints);
    std::free(bitmap->blocks);
    std::free(bitmap->blockPoints);
    std::free(bitmap->stale);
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

// Waits until presentDelay has passed since the frame began, and as long again for each quiet frame
// after it, or until the host's stop is readable, then takes the events that came meanwhile. Frames
// keep their pace exactly while they are quick; a frame that took longer starts the next one at
// once, with no burst to catch up. Nothing the backend's events tell (an exposure, a completion) is
// needed before the next frame, so they never cut the wait short: one wake-up a wait. The overlay
// is drawn at every flip, so with it every frame keeps its own wait.
int presentSleep(int quietFrames)
{
    const int64_t now = monotonicMicroseconds();
    if (frameStart < 0)
        frameStart = now;
    const int quiet = presentOnFlip ? 0 : quietFrames;
    const PacedWait wait = pacedWait(frameStart, now, presentDelay, quiet);
    bool stopped = false;
    while (!stopped) {
        const int64_t left = wait.end - monotonicMicroseconds();
        if (left <= 0)
            break;
        stopped = xconnWait(nullptr, presentWakeFd, left);
    }
    takeEvents();
    const int64_t woken = monotonicMicroseconds();
    frameStart = wait.end;
    lastWait = woken - now;
    return quietFramesDue(wait, woken, presentDelay, quiet);
}

// The window is the host's; nothing to do here, the host ends its own loop.
void presentRequestClose()
{
}
