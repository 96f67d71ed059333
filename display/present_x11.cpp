// The render loop's presentation on X: bitmaps are XImages in MIT-SHM segments (plain XImages when
// the server refuses shared memory), the blit is a put onto the window, the flip only a flush, and the
// per-frame sleep paces the frames while it reads the completions of the shared puts from a
// connection of its own; the window's events, exposures included, are the host's, which tells the
// backend of an exposure. A frame is mostly black and changes little: where the engine tells
// which elements changed, the image is brought up to date element by element and the window gets
// just the changed pixels, drawn as points grouped by pixel value, or the changed bands as puts
// where that is cheaper; elsewhere uploads and puts cover the columns of each band of rows that can
// differ from black. At a pixel size above 1 the image holds the frames' pixels as blocks, changed
// pixels are filled as blocks. Whenever the window may show anything outside what a blit covers
// (at the start, after an exposure), everything around it is filled black: the border around the
// drawing area and the margins around the blocks.
#include "display/present_x11.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/blocks.h"
#include "display/changes.h"
#include "display/monotonic_posix.h"
#include "display/pacing.h"
#include "display/points.h"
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
static bool sharedMemory = false;   // the server accepts MIT-SHM segments
static int completionType = 0;      // event type of ShmCompletion
static bool completionsCome = true; // no completion was found lost; after one, a round trip settles each put at once

constexpr int64_t kCompletionWait = 100000; // microseconds a completion may take before a round trip settles the put

// The run's set-up: the screen shown with its pixel size, the pacing and the overlay.
static PresentSetup runSetup = {{1, 0, 0, 0, 0, 0, 0}, 0, -1, nullptr}; // what setUp took
static bool marginsUnknown = true;       // the window around the next blit may show anything
static std::atomic<bool> exposed{false}; // the host saw the window lose what it showed
// When the current frame began and how long the last wait took.
static PaceClock pacing = {monotonicMicroseconds, -1, 0, 0};
int64_t presentSentBytes = 0; // what the frames handed the server so far

// The bitmaps made and not yet freed, so that a completion finds its bitmap.
static std::vector<struct X11Bitmap*> liveBitmaps;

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
    PointPlan points;      // the pixels the last upload changed, and how they are drawn
    FrameGroups groups;    // the last upload's stores as the engine grouped them; the plan then lists the rest
    XPoint* groupedPoints; // the points again, placed on the window and grouped by value
    int drawGroups;        // groups of groupedPoints, each of one pixel value
    unsigned long drawPixel[kMostGroups]; // the pixel of each, the visual's
    int32_t drawEnd[kMostGroups];         // where each ends in groupedPoints
    XRectangle* blocks;    // at a pixel size above 1: the grouped points as the blocks filled on the window
    XPoint* blockPoints;   // or, for blocks drawn as points, as the points of those blocks
    ColumnSpan* stale;     // per band, where the image may lag behind the last upload
    bool anyStale;         // some band is stale
    const char* lastFrame; // the frame of the last upload that left the image stale
};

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

int presentX11Attach(Display* connection, Window target, std::string& error)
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
    XGCValues values;
    values.graphics_exposures = False;
    context = XCreateGC(display, window, GCGraphicsExposures, &values);
    marginsUnknown = true;
    sharedMemory = XShmQueryExtension(display);
    completionType = XShmGetEventBase(display) + ShmCompletion;
    completionsCome = true;
    pacing.frameStart = -1;
    return plotterBits;
}

static void setUp(const PresentSetup& setup)
{
    runSetup = setup;
    marginsUnknown = true;
}

// Black over what the blit of width x height frame pixels at x, y leaves of the screen shown: the
// border around the drawing area and the strips narrower than one block on each side.
static void fillMargins(int x, int y, int width, int height)
{
    marginsUnknown = false;
    ScreenStrip strips[4];
    const int count = shownBorder(runSetup.shown, x, y, width, height, strips);
    XRectangle filled[4];
    for (int i = 0; i < count; i++)
        filled[i] = {static_cast<short>(strips[i].x), static_cast<short>(strips[i].y),
                     static_cast<unsigned short>(strips[i].width), static_cast<unsigned short>(strips[i].height)};
    if (count == 0)
        return;
    XSetForeground(display, context, 0);
    XFillRectangles(display, window, context, filled, count);
}

void presentX11Detach()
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
    bitmap.segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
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
    bitmap->image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &bitmap->segment,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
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
    char* data =
        static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, static_cast<size_t>(bytesPerPixel)));
    if (!data)
        return nullptr;
    XImage* image =
        XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, data, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), plotterBits, width * bytesPerPixel);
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

void presentExposed()
{
    exposed.store(true, std::memory_order_relaxed);
}

// After an exposure the window may show its background anywhere, so every bitmap is put whole again
// and all around it is filled black.
static void takeExposure()
{
    if (!exposed.exchange(false, std::memory_order_relaxed))
        return;
    marginsUnknown = true;
    for (X11Bitmap* bitmap : liveBitmaps)
        changesTargetUnknown(bitmap->changes);
}

// A completion frees the bitmap whose segment it names. The connection gets no other events.
static void takeEvent(XEvent& event)
{
    if (event.type == completionType) {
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

static void upload(void* handle, const PresentFrame& frame);
static void freeBitmap(void* handle);

static void* makeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // The image holds the bitmap's pixels as blocks of the pixel size; its record counts pixels.
    const int size = runSetup.shown.size;
    X11Bitmap* bitmap = sharedMemory ? makeSharedBitmap(width * size, height * size) : nullptr;
    if (!bitmap) {
        sharedMemory = false;
        bitmap = makePlainBitmap(width * size, height * size);
    }
    if (!bitmap)
        return nullptr;
    // Nothing is known of the image yet, so the first upload copies it all.
    const bool planned = pointsOpen(bitmap->points, int64_t{width} * height);
    const size_t room = static_cast<size_t>(bitmap->points.room);
    bitmap->groupedPoints = static_cast<XPoint*>(std::malloc(room * sizeof(XPoint)));
    if (size > 1 && blocksAsPoints(size))
        bitmap->blockPoints = static_cast<XPoint*>(std::malloc(room * size * size * sizeof(XPoint)));
    else if (size > 1)
        bitmap->blocks = static_cast<XRectangle*>(std::malloc(room * sizeof(XRectangle)));
    bitmap->stale = static_cast<ColumnSpan*>(std::calloc(static_cast<size_t>(bandCount(height)), sizeof(ColumnSpan)));
    if (!changesOpen(bitmap->changes, width, height, 1) || !planned || !bitmap->groupedPoints || !bitmap->stale
        || (size > 1 && !bitmap->blocks && !bitmap->blockPoints)) {
        freeBitmap(bitmap);
        return nullptr;
    }
    liveBitmaps.push_back(bitmap);
    if (initialBits)
        upload(bitmap, presentPlainFrame(initialBits, width, height, bitsPerPixel,
                                         static_cast<int32_t>(
                                             std::min<int64_t>(INT32_MAX, int64_t{plotterBits / 8} * width * height))));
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

// Copies a part of the frame into the image, as blocks at a pixel size above 1.
static void copyPart(X11Bitmap* bitmap, const char* frame, const BandRect& part)
{
    XImage* image = bitmap->image;
    const int pixelBytes = plotterBits / 8;
    const size_t rowBytes = static_cast<size_t>(bitmap->changes.width) * pixelBytes;
    if (runSetup.shown.size > 1) {
        const size_t imageRowBytes = static_cast<size_t>(image->bytes_per_line);
        const int size = runSetup.shown.size;
        const uint16_t* map = pixelMap.data();
        if (pixelBytes == 4)
            expandBlocks<uint32_t, uint32_t>(frame, rowBytes, image->data, imageRowBytes, size, part,
                                             [](uint32_t pixel) { return pixel; });
        else if (pixelMap.empty())
            expandBlocks<uint16_t, uint16_t>(frame, rowBytes, image->data, imageRowBytes, size, part,
                                             [](uint16_t pixel) { return pixel; });
        else
            expandBlocks<uint16_t, uint16_t>(frame, rowBytes, image->data, imageRowBytes, size, part,
                                             [map](uint16_t pixel) { return map[pixel]; });
        return;
    }
    const ColumnSpan columns = {part.left, part.right};
    for (int row = part.top; row < part.bottom; row++)
        copyColumns(image->data + static_cast<size_t>(row) * image->bytes_per_line,
                    frame + static_cast<size_t>(row) * rowBytes, columns, pixelBytes);
}

// Brings the image's stale spans within rows up to date from the frame; below them the image is
// left as it is, as a short upload leaves it.
static void catchUpStale(X11Bitmap* bitmap, const char* frame, int rows)
{
    changesCatchUpStale(bitmap->stale, bitmap->anyStale, bitmap->changes.height, rows,
                        [bitmap, frame](const BandRect& part) { copyPart(bitmap, frame, part); });
}

// Entries of the engine's groups, an element given again counted again.
static int32_t groupedEntries(const FrameGroups& groups)
{
    return groups.count > 0 ? groups.end[groups.count - 1] : 0;
}

static void upload(void* handle, const PresentFrame& frame)
{
    X11Bitmap* bitmap = static_cast<X11Bitmap*>(handle);
    const int32_t byteCount = frame.byteCount;
    if (!bitmap || !frame.pixels || byteCount <= 0)
        return;
    waitIdle(bitmap);
    const int pixelBytes = plotterBits / 8;
    const int width = bitmap->changes.width, height = bitmap->changes.height;
    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    const int rows = byteCount / static_cast<int64_t>(rowBytes) < height
                         ? static_cast<int>(byteCount / static_cast<int64_t>(rowBytes))
                         : height;
    const char* source = static_cast<const char*>(frame.pixels);
    // Points stand for the changes since the last blit only when one upload came between.
    const bool blitSince = bitmap->points.count == kPointsBlitted;
    bitmap->points.count = kPointsUnlisted;
    bitmap->groups = {};
    ChangeTracker& changes = bitmap->changes;
    const bool fits = frame.width == width && frame.height == height;
    const FrameChange change = fits ? presentChangeSince(frame, changes.serial) : FrameUnknown;
    if (rows == height) {
        if (change != FrameUnknown) {
            // The window and the record hold the frame the engine's lists start from: the listed
            // elements are the points, and the image is left stale where the frame changed, to be
            // brought up to date only if a put needs it.
            bitmap->points.count = blitSince ? 0 : kPointsUnlisted;
            if (change == FrameUnchanged)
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
            const uint16_t* map = pixelMap.empty() ? nullptr : pixelMap.data();
            // The stores come grouped by value where the engine knows each one's value: only the
            // cleared elements left black are listed then.
            pointsList(bitmap->points, source, pixelBytes, map, width, frame.cleared, frame.clearedCount, false);
            const FrameGroups& groups = frame.groups;
            if (groups.count > 0 && groups.count < kMostGroups && bitmap->points.count >= 0
                && groupedEntries(groups) <= bitmap->points.room - bitmap->points.count) {
                bitmap->groups = groups;
            } else {
                pointsList(bitmap->points, source, pixelBytes, map, width, frame.stored, frame.storedCount, true);
            }
            changes.serial = frame.serial;
            return;
        }
    }
    catchUpStale(bitmap, source, rows);
    // A short upload leaves the rows below it as they were, which may be anything: copy whole rows
    // and put the whole bitmap next.
    const BandRect shortPart = {0, 0, width, rows};
    int count = 1;
    const BandRect* parts = &shortPart;
    if (rows < height) {
        changesUnknown(changes, shortPart);
        changesTargetUnknown(changes);
    } else {
        changesScanFrame(changes, source, rowBytes, pixelBytes);
        changes.serial = fits ? frame.serial : 0;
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
    const int size = runSetup.shown.size;
    const int fromX = left * size, fromY = top * size;
    const int toX = runSetup.shown.left + (x + left) * size, toY = runSetup.shown.top + (y + top) * size;
    const unsigned w = static_cast<unsigned>(width * size), h = static_cast<unsigned>(height * size);
    presentSentBytes += putSentBytes(static_cast<int>(w), static_cast<int>(h), plotterBits / 8);
    if (bitmap->shared) {
        XShmPutImage(display, window, context, bitmap->image, fromX, fromY, toX, toY, w, h, last);
        bitmap->pending = last;
    } else {
        XPutImage(display, window, context, bitmap->image, fromX, fromY, toX, toY, w, h);
    }
}

// The grouped points at a pixel size above 1: each a block on the window from where the blocks
// begin, one request per pixel value; a block the plan draws as points goes as its points, a larger
// one is filled.
static void fillBlocks(X11Bitmap* bitmap)
{
    const int size = runSetup.shown.size;
    int32_t first = 0;
    for (int g = 0; g < bitmap->drawGroups; g++) {
        XSetForeground(display, context, bitmap->drawPixel[g]);
        const int32_t end = bitmap->drawEnd[g];
        const int32_t count = end - first;
        if (bitmap->blockPoints) {
            XPoint* out = bitmap->blockPoints;
            for (int32_t i = first; i < end; i++) {
                const XPoint at = bitmap->groupedPoints[i];
                const int left = runSetup.shown.left + at.x * size, top = runSetup.shown.top + at.y * size;
                for (int row = 0; row < size; row++) {
                    for (int column = 0; column < size; column++)
                        *out++ = {static_cast<short>(left + column), static_cast<short>(top + row)};
                }
            }
            XDrawPoints(display, window, context, bitmap->blockPoints, count * size * size, CoordModeOrigin);
        } else {
            for (int32_t i = first; i < end; i++) {
                const XPoint at = bitmap->groupedPoints[i];
                bitmap->blocks[i] = {static_cast<short>(runSetup.shown.left + at.x * size),
                                     static_cast<short>(runSetup.shown.top + at.y * size),
                                     static_cast<unsigned short>(size), static_cast<unsigned short>(size)};
            }
            XFillRectangles(display, window, context, bitmap->blocks + first, count);
        }
        first = end;
    }
}

// The visual's pixel of an engine pixel.
static unsigned long visualPixel(uint32_t pixel)
{
    return pixelMap.empty() ? pixel : pixelMap[pixel & 0xFFFF];
}

// The changed pixels placed on the window at (x, y), grouped by value: where the engine grouped the
// stores, the listed points (all black) then its groups, each element placed from its index; else
// the plan's own grouping of what it listed. False when there are more values than groups.
static bool placePoints(X11Bitmap* bitmap, int x, int y)
{
    PointPlan& plan = bitmap->points;
    const FrameGroups& groups = bitmap->groups;
    bitmap->drawGroups = 0;
    if (groups.count == 0) {
        if (!pointsGroup(plan))
            return false;
        for (int32_t k = 0; k < plan.count; k++) {
            const PlanPoint at = plan.at[plan.order[k]];
            bitmap->groupedPoints[k] = {static_cast<short>(at.x + x), static_cast<short>(at.y + y)};
        }
        for (int g = 0; g < plan.groups; g++) {
            bitmap->drawPixel[g] = plan.groupPixel[g];
            bitmap->drawEnd[g] = plan.groupEnd[g];
        }
        bitmap->drawGroups = plan.groups;
        return true;
    }
    int32_t k = 0;
    for (int32_t i = 0; i < plan.count; i++)
        bitmap->groupedPoints[k++] = {static_cast<short>(plan.at[i].x + x), static_cast<short>(plan.at[i].y + y)};
    if (k > 0) {
        bitmap->drawPixel[0] = 0;
        bitmap->drawEnd[0] = k;
        bitmap->drawGroups = 1;
    }
    const int width = bitmap->changes.width;
    const uint64_t reciprocal = rowReciprocal(width);
    for (int g = 0; g < groups.count; g++) {
        for (; k < plan.count + groups.end[g]; k++) {
            const int32_t index = groups.grouped[k - plan.count];
            const int row = rowOfElement(index, reciprocal);
            bitmap->groupedPoints[k] = {static_cast<short>(index - row * width + x), static_cast<short>(row + y)};
        }
        bitmap->drawPixel[bitmap->drawGroups] = visualPixel(groups.pixel[g]);
        bitmap->drawEnd[bitmap->drawGroups++] = k;
    }
    return true;
}

// Draws the changed pixels of the bitmap at (x, y) grouped by value, one request of points per
// pixel value; false, with nothing sent, when there are more values than groups.
static bool drawPoints(X11Bitmap* bitmap, int x, int y)
{
    if (!placePoints(bitmap, x, y))
        return false;
    const int32_t points = bitmap->drawGroups > 0 ? bitmap->drawEnd[bitmap->drawGroups - 1] : 0;
    presentSentBytes += pointsSentBytes(points, bitmap->drawGroups, runSetup.shown.size);
    if (runSetup.shown.size > 1) {
        fillBlocks(bitmap);
        return true;
    }
    int32_t first = 0;
    for (int g = 0; g < bitmap->drawGroups; g++) {
        XSetForeground(display, context, bitmap->drawPixel[g]);
        XDrawPoints(display, window, context, bitmap->groupedPoints + first, bitmap->drawEnd[g] - first,
                    CoordModeOrigin);
        first = bitmap->drawEnd[g];
    }
    return true;
}

static void blit(void* handle, int x, int y, int width, int height)
{
    X11Bitmap* bitmap = static_cast<X11Bitmap*>(handle);
    if (!bitmap)
        return;
    waitIdle(bitmap);
    takeExposure();
    if (marginsUnknown)
        fillMargins(x, y, width, height);
    // The window shows the upload before: only the changed pixels, within the blit's size, are sent,
    // as points where they are listed and cost less than the puts of their bands.
    const ChangeTracker& changes = bitmap->changes;
    const bool samePlace = changes.wholeBlitsLeft == 0 && x == changes.placeX && y == changes.placeY
                           && width == changes.placeWidth && height == changes.placeHeight && width == changes.width
                           && height == changes.height;
    const int count = changesToBlit(bitmap->changes, x, y, width, height, 0);
    bool drawn = false;
    if (samePlace && bitmap->points.count >= 0) {
        const int32_t points = bitmap->points.count + groupedEntries(bitmap->groups);
        int64_t putPixels = 0;
        for (int i = 0; i < count; i++) {
            const BandRect& part = changes.parts[i];
            putPixels += int64_t{part.right - part.left} * (part.bottom - part.top);
        }
        drawn = pointsCheaper(points, putPixels) && drawPoints(bitmap, x, y);
    }
    bitmap->points.count = kPointsBlitted;
    bitmap->groups = {};
    if (drawn)
        return;
    catchUpStale(bitmap, bitmap->lastFrame, changes.height);
    for (int i = 0; i < count; i++) {
        const BandRect& part = changes.parts[i];
        putPart(bitmap, x, y, part.left, part.top, part.right - part.left, part.bottom - part.top, i == count - 1);
    }
}

// The puts went straight to the window, so showing a frame is sending what is queued: the puts and
// the overlay's copy over the corner that the seam's hook queued after them.
static void flushFrame()
{
    XFlush(display);
}

static void freeBitmap(void* handle)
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
    pointsClose(bitmap->points);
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

// Waits until the run's delay has passed since the frame began, and as long again for each quiet
// frame after it, or until the host's stop is readable, then takes the events that came meanwhile.
// Frames keep their pace exactly while they are quick; a frame that took longer starts the next one
// at once, with no burst to catch up. Nothing the backend's events tell (a completion) is needed
// before the next frame, so they never cut the wait short: one wake-up a wait. The overlay is drawn
// at every flip, so with it every frame keeps its own wait.
static bool waitUntil(int64_t until)
{
    bool stopped = false;
    while (!stopped) {
        const int64_t left = until - monotonicMicroseconds();
        if (left <= 0)
            break;
        stopped = xconnWait(nullptr, runSetup.wakeFd, left);
    }
    takeEvents();
    return stopped;
}

static int pace(int quietFrames)
{
    return paceFrame(pacing, waitUntil, runSetup.delay, quietFrames, runSetup.onFlip != nullptr);
}

// The window is the host's; nothing to do here, the host ends its own loop.
static void requestClose()
{
}

const PresentBackend x11Present = {setUp,      makeBitmap, upload,       blit,   flushFrame,
                                   freeBitmap, pace,       requestClose, &pacing};
