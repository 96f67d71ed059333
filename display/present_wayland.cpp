// The render loop's presentation on Wayland: a bitmap is the frame in client memory, a blit copies
// what changed into the screen at the frame's size, and a flip commits the screen in one of a few
// shared-memory buffers, each in a pool of its own, at device pixels, each pixel of the frame a
// block of the pixel size. A frame is mostly black and changes little: where the engine lists the elements that
// changed, the upload and the blit copy just those, and the screen's change is kept as that list;
// elsewhere as the columns of each band of rows that can differ. The changes of the last few commits
// are kept, so a free buffer is brought up to date by drawing only what changed since it was last
// drawn (the buffer's age); each commit damages what changed since the commit before, in a bounded
// number of rectangles fitted to where the changed elements are (display/damage.h), so that the
// compositor repaints what changed and not the figure's area. A flip never waits: while the
// compositor holds back the last frame callback or every buffer, the screen waits, and the next
// flip, or the pacing as soon as the callback or a buffer comes back, commits the latest picture.
// The buffers and frame callbacks answer on a queue of the backend's own, which the render loop
// reads as it paces: the compositor's answers to a commit wake nobody unless a picture waits for them.
#include "display/present_wayland.h"

#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/blocks.h"
#include "display/changes.h"
#include "display/damage.h"
#include "display/memory.h"
#include "display/monotonic_posix.h"
#include "display/pacing.h"
#include "display/wlconn_wayland.h"

// The buffers: enough that a compositor holding two, as some do, never leaves the loop without one.
// Each has a pool of its own, whose size the protocol counts in 31 bits.
constexpr int kBuffers = 4;
// A commit's damage: rectangles fitted to where the change lies, each costing about as much as this
// many pixels more (the saver's request and the compositor's handling of it against the repaint of
// the pixels, as measured on weston and sway with pixman), and no more of them than the cap: one
// commit's requests, some 6 KiB, always fit in the socket, since a commit waits for the frame
// callback of the one before.
constexpr int kMostDamage = 256;
constexpr int kDamagePartCost = 1024;
struct WaylandBuffer {
    wl_buffer* buffer;
    wl_shm_pool* pool;
    uint32_t* pixels; // its pool's memory
    bool busy;        // the compositor holds it
    uint64_t drawnAt; // the commit it was last drawn for; 0 for never
};

// How many elements ahead of the one at hand a pass over elements all over a frame asks for the
// memory of, so that many of its cache misses are under way at once.
constexpr int kAhead = 48;

constexpr int64_t kLongestUnread = 50000; // microseconds the pacing leaves the connection unread at most

// What changed on the screen between two commits: the screen's elements while they are listed and
// fit, else per band the columns that can differ (kept in either case, for the damage).
constexpr int32_t kMostPoints = 1 << 17; // elements one commit's change may list
constexpr int kChanges = kBuffers + 1;   // commits whose changes are kept: the oldest buffer's age
struct ScreenChange {
    int32_t* points;    // where each changed element's block begins in a buffer, in the order changed; may repeat
    uint32_t* values;   // each one's new pixel as sent, so that the buffers need not read the screen
    int32_t pointCount; // entries of points and values; -1 when the change is only the spans
    ColumnSpan* spans;  // per band of the screen
};
static ScreenChange changeRing[kChanges]; // the change of commit n in entry n % kChanges
static uint64_t commits = 0;              // commits so far; the change since the last is entry commits + 1

// The buffers of the screen's size.
static WaylandBuffer buffers[kBuffers];
static bool haveBuffers = false;              // every buffer was made: the flips show the frames
static size_t bufferBytes = 0;                // the size of each one's pool
static int bufferWidth = 0, bufferHeight = 0; // the buffers' size in device pixels

// The screen: the frames' pixels as the blits left them, and what changed since the last commit.
static wl_surface* surface = nullptr;                                   // where the frames go
static PresentSetup runSetup = {{1, 0, 0, 0, 0, 0, 0}, 0, -1, nullptr}; // what setUp took
static uint32_t* screen = nullptr;                                      // frameWidth x frameHeight pixels
static int screenBands = 0;                                             // bands of rows of the screen
static ScreenChange* sinceCommit = nullptr;                             // what the blits changed since the last commit
static DamageGrid damageGrid = {};           // where the change since the last commit lies, fitted at a commit
static BandRect* damageParts = nullptr;      // the parts of a commit's damage
static bool wholeDamage = true;              // the next commit damages the whole buffer
static bool framePending = false;            // a flip's picture waits for its commit
static bool callbackPending = false;         // the last commit's frame callback has not come back
static wl_callback* frameCallback = nullptr; // that callback, destroyed when it comes back or at the end
static wl_event_queue* replyQueue = nullptr; // where the buffers' releases and the frame callbacks come
static bool connectionFailed = false;        // reading the connection failed: the host ends the run
// When the current frame began and how long the last wait took.
static PaceClock pacing = {monotonicMicroseconds, -1, 0, 0};

// The overlay the host's flip hook hands over: drawn over the bottom-left corner of every commit.
static const uint32_t* overlay = nullptr; // rows of overlayWidth pixels; null for none
static int overlayWidth = 0, overlayHeight = 0;

// One bitmap of the render loop: its pixels, what its uploads and blits must copy, and the
// elements the one upload since the last blit changed. Invariant: the pixels hold the last upload
// except in the stale spans, where the last upload's frame holds it; a listed upload only lists,
// and the stale spans are brought up to date from the frame before anything reads the pixels.
struct WaylandBitmap {
    uint32_t* pixels;
    ChangeTracker changes;
    int32_t* points;    // bitmap elements
    uint32_t* values;   // each one's pixel in the upload's frame, read once as it is listed
    int32_t pointCount; // entries of points and values; -1 when not listed (too many, or uploads not listed)
    int uploadsSinceBlit;
    ColumnSpan* stale;         // per band, where the pixels may lag behind the last upload
    bool anyStale;             // some band is stale
    const uint32_t* lastFrame; // the frame of the last upload that left the pixels stale
};

static void bufferReleased(void* data, wl_buffer*)
{
    static_cast<WaylandBuffer*>(data)->busy = false;
}

static const wl_buffer_listener kBufferListener = {bufferReleased};

static void frameDone(void*, wl_callback* callback, uint32_t)
{
    wl_callback_destroy(callback);
    frameCallback = nullptr;
    callbackPending = false;
}

static const wl_callback_listener kFrameListener = {frameDone};

// Waits for the last commit's frame callback no more.
static void dropFrameCallback()
{
    if (frameCallback)
        wl_callback_destroy(frameCallback);
    frameCallback = nullptr;
    callbackPending = false;
}

// A new surface waits for no callback of the one before, which may be gone.
bool presentSurfaceAttach(wl_surface* target)
{
    if (target != surface)
        dropFrameCallback();
    surface = target;
    connectionFailed = false;
    if (!replyQueue)
        replyQueue = wl_display_create_queue(wlDisplay);
    return replyQueue != nullptr;
}

static void freeBuffers()
{
    for (WaylandBuffer& buffer : buffers) {
        if (buffer.buffer)
            wl_buffer_destroy(buffer.buffer);
        if (buffer.pool)
            wl_shm_pool_destroy(buffer.pool);
        if (buffer.pixels)
            munmap(buffer.pixels, bufferBytes);
        buffer = {};
    }
    haveBuffers = false;
    for (ScreenChange& change : changeRing) {
        std::free(change.points);
        std::free(change.values);
        std::free(change.spans);
        change = {};
    }
    frameMemoryFree(screen);
    damageClose(damageGrid);
    std::free(damageParts);
    screen = nullptr;
    sinceCommit = nullptr;
    damageParts = nullptr;
    bufferWidth = bufferHeight = 0;
}

void presentSurfaceDetach()
{
    freeBuffers();
    dropFrameCallback();
    if (replyQueue)
        wl_event_queue_destroy(replyQueue);
    replyQueue = nullptr;
    surface = nullptr;
}

// New buffers at the screen's device size, all opaque black, and a black screen, for every run: a run may
// change the pixel size and not the device size. The first commit damages it all. Without them (a
// size the memory or the protocol cannot hold) the flips show nothing, and the host shows black.
static void setUp(const PresentSetup& setup)
{
    runSetup = setup;
    overlay = nullptr;
    pacing.frameStart = -1;
    framePending = false;
    wholeDamage = true;
    freeBuffers();
    const size_t stride = static_cast<size_t>(setup.shown.width) * 4;
    const size_t bytes = stride * static_cast<size_t>(setup.shown.height);
    if (bytes == 0 || bytes > INT32_MAX)
        return;
    const int frameWidth = setup.shown.frameWidth, frameHeight = setup.shown.frameHeight;
    screenBands = bandCount(frameHeight);
    screen = static_cast<uint32_t*>(frameMemoryAlloc(static_cast<size_t>(frameWidth) * frameHeight * 4));
    damageParts = static_cast<BandRect*>(std::calloc(kMostDamage, sizeof(BandRect)));
    bool made = screen && damageParts && damageOpen(damageGrid, setup.shown.width, setup.shown.height, kMostDamage);
    for (ScreenChange& change : changeRing) {
        change.points = static_cast<int32_t*>(std::malloc(kMostPoints * sizeof(int32_t)));
        change.values = static_cast<uint32_t*>(std::malloc(kMostPoints * sizeof(uint32_t)));
        change.spans = static_cast<ColumnSpan*>(std::malloc(static_cast<size_t>(screenBands) * sizeof(ColumnSpan)));
        made = made && change.points && change.values && change.spans;
        if (change.spans)
            std::fill_n(change.spans, screenBands, kNoColumns);
    }
    commits = 0;
    sinceCommit = &changeRing[1];
    sinceCommit->pointCount = 0;
    bufferBytes = bytes;
    for (int i = 0; i < kBuffers && made; i++) {
        WaylandBuffer& buffer = buffers[i];
        void* memory = nullptr;
        buffer.pool = wlconnMakePool(bytes, memory);
        made = buffer.pool != nullptr;
        if (!made)
            break;
        buffer.pixels = static_cast<uint32_t*>(memory);
        buffer.buffer = wl_shm_pool_create_buffer(buffer.pool, 0, setup.shown.width, setup.shown.height,
                                                  static_cast<int32_t>(stride), kBufferFormat);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(buffer.buffer), replyQueue);
        wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
    }
    if (!made) {
        freeBuffers();
        return;
    }
    haveBuffers = true;
    bufferWidth = setup.shown.width;
    bufferHeight = setup.shown.height;
}

static void freeBitmap(void* handle)
{
    WaylandBitmap* bitmap = static_cast<WaylandBitmap*>(handle);
    if (!bitmap)
        return;
    changesClose(bitmap->changes);
    std::free(bitmap->pixels);
    std::free(bitmap->points);
    std::free(bitmap->values);
    std::free(bitmap->stale);
    delete bitmap;
}

static void upload(void* handle, const PresentFrame& frame);

static void* makeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    if (width <= 0 || height <= 0 || bitsPerPixel != 32)
        return nullptr;
    WaylandBitmap* bitmap = new WaylandBitmap();
    bitmap->pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height, 4));
    bitmap->points = static_cast<int32_t*>(std::malloc(kMostPoints * sizeof(int32_t)));
    bitmap->values = static_cast<uint32_t*>(std::malloc(kMostPoints * sizeof(uint32_t)));
    bitmap->pointCount = -1;
    bitmap->stale = static_cast<ColumnSpan*>(std::malloc(static_cast<size_t>(bandCount(height)) * sizeof(ColumnSpan)));
    if (bitmap->stale)
        std::fill_n(bitmap->stale, bandCount(height), kNoColumns);
    if (!bitmap->pixels || !bitmap->points || !bitmap->values || !bitmap->stale
        || !changesOpen(bitmap->changes, width, height, 1)) {
        freeBitmap(bitmap);
        return nullptr;
    }
    if (initialBits)
        upload(bitmap,
               presentPlainFrame(initialBits, width, height, bitsPerPixel,
                                 static_cast<int32_t>(std::min<int64_t>(INT32_MAX, int64_t{4} * width * height))));
    return bitmap;
}

// Columns and rows of one part of a frame of width pixels a row into pixels of the same shape.
static void copyPart(uint32_t* target, const uint32_t* from, int width, const BandRect& part)
{
    for (int row = part.top; row < part.bottom; row++) {
        const size_t at = static_cast<size_t>(row) * width + part.left;
        std::memcpy(target + at, from + at, static_cast<size_t>(part.right - part.left) * 4);
    }
}

// The span grown to hold column where grow is true, without a branch: per element, the columns of
// points that land anywhere. Every span here starts as kNoColumns.
static inline void growSpan(ColumnSpan& span, int column, bool grow)
{
    span.first = std::min(span.first, grow ? column : kNoColumns.first);
    span.end = std::max(span.end, grow ? column + 1 : kNoColumns.end);
}

// Lists the elements with their pixels in frame while there is room, and leaves the pixels stale
// where they are. Nothing here tests a pixel read, so the reads of elements all over the frame
// overlap; a cleared element stored again is listed twice with the same pixel, which the blit
// finds unchanged the second time.
static void listElements(WaylandBitmap* bitmap, const int32_t* elements, int32_t count, const uint32_t* frame)
{
    const int width = bitmap->changes.width;
    const int64_t size = int64_t{width} * bitmap->changes.height;
    const uint64_t reciprocal = rowReciprocal(width);
    int32_t listed = bitmap->pointCount;
    for (int32_t i = 0; i < count; i++) {
        const int32_t index = elements[i];
        if (index < 0 || index >= size)
            continue;
        const int row = rowOfElement(index, reciprocal), column = index - row * width;
        growSpan(bitmap->stale[row / kBandRows], column, true);
        if (i + kAhead < count)
            __builtin_prefetch(frame + std::clamp<int64_t>(elements[i + kAhead], 0, size - 1));
        if (listed >= 0 && listed < kMostPoints) {
            bitmap->points[listed] = index;
            bitmap->values[listed++] = frame[index];
        } else
            listed = -1;
    }
    bitmap->pointCount = listed;
    bitmap->anyStale = bitmap->anyStale || count > 0;
}

// Brings the bitmap's stale spans up to date from frame, the last upload's or a new one of the
// same size (whose lists or parts then bring the rest).
static void catchUpStale(WaylandBitmap* bitmap, const uint32_t* frame)
{
    const int width = bitmap->changes.width, height = bitmap->changes.height;
    changesCatchUpStale(bitmap->stale, bitmap->anyStale, height, height,
                        [bitmap, frame, width](const BandRect& part) { copyPart(bitmap->pixels, frame, width, part); });
}

static void upload(void* handle, const PresentFrame& frame)
{
    WaylandBitmap* bitmap = static_cast<WaylandBitmap*>(handle);
    if (!bitmap || !frame.pixels || frame.byteCount <= 0 || frame.bitsPerPixel != 32)
        return;
    ChangeTracker& changes = bitmap->changes;
    const int width = changes.width, height = changes.height;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const int64_t fullRows = frame.byteCount / static_cast<int64_t>(rowBytes);
    const int rows = fullRows < height ? static_cast<int>(fullRows) : height;
    const uint32_t* source = static_cast<const uint32_t*>(frame.pixels);
    bitmap->uploadsSinceBlit++;
    bitmap->pointCount = -1;
    if (rows < height) {
        // A short upload leaves the rows below as they were, which may be anything.
        catchUpStale(bitmap, bitmap->lastFrame);
        const BandRect shortPart = {0, 0, width, rows};
        copyPart(bitmap->pixels, source, width, shortPart);
        changesUnknown(changes, {0, 0, width, height});
        changesTargetUnknown(changes);
        return;
    }
    const bool fits = frame.width == width && frame.height == height;
    const FrameChange change = fits ? presentChangeSince(frame, changes.serial) : FrameUnknown;
    const int count = changesToUploadFrame(changes, frame, rowBytes, 4, 0);
    if (change != FrameUnknown) {
        // The lists name every element that changed: those alone are copied, and listed for the blit.
        bitmap->pointCount = bitmap->uploadsSinceBlit == 1 ? 0 : -1;
        if (change == FrameUnchanged)
            return;
        listElements(bitmap, frame.cleared, frame.clearedCount, source);
        listElements(bitmap, frame.stored, frame.storedCount, source);
        bitmap->lastFrame = source;
        return;
    }
    catchUpStale(bitmap, source);
    for (int i = 0; i < count; i++)
        copyPart(bitmap->pixels, source, width, changes.parts[i]);
}

// What changed in the bitmap since its last blit onto the screen at x, y, clipped to it: its listed
// elements where the one upload between listed them and the bitmap goes where it went, else its parts.
static void blit(void* handle, int x, int y, int width, int height)
{
    WaylandBitmap* bitmap = static_cast<WaylandBitmap*>(handle);
    if (!bitmap || !screen)
        return;
    const int screenWidth = runSetup.shown.frameWidth, screenHeight = runSetup.shown.frameHeight;
    ChangeTracker& changes = bitmap->changes;
    const bool samePlace = changes.wholeBlitsLeft == 0 && x == changes.placeX && y == changes.placeY
                           && width == changes.placeWidth && height == changes.placeHeight && width == changes.width
                           && height == changes.height;
    const bool inside = x >= 0 && y >= 0 && x + changes.width <= screenWidth && y + changes.height <= screenHeight;
    const int32_t points = bitmap->pointCount;
    bitmap->pointCount = -1;
    bitmap->uploadsSinceBlit = 0;
    const int count = changesToBlit(changes, x, y, width, height, 0);
    if (samePlace && inside && points >= 0) {
        // Each element to the screen, and into the change where it differs from what the screen
        // held. Nothing that the next element waits for depends on a pixel read, so the reads all
        // over the screen overlap: the unchanged elements are marked, and dropped in a second pass
        // over the change alone.
        const int32_t noted = sinceCommit->pointCount;
        const bool listing = noted >= 0 && points <= kMostPoints - noted;
        if (!listing)
            sinceCommit->pointCount = -1;
        const uint64_t reciprocal = rowReciprocal(changes.width);
        const int size = runSetup.shown.size;
        int32_t* const offsets = sinceCommit->points + (listing ? noted : 0);
        uint32_t* const pixels = sinceCommit->values + (listing ? noted : 0);
        const int32_t* const listedAt = bitmap->points;
        for (int32_t i = 0; i < points; i++) {
            if (i + kAhead < points) {
                const int32_t ahead = listedAt[i + kAhead];
                const int aheadRow = rowOfElement(ahead, reciprocal);
                __builtin_prefetch(
                    screen + static_cast<size_t>(aheadRow + y) * screenWidth + ahead - aheadRow * changes.width + x, 1);
            }
            const int32_t index = bitmap->points[i];
            const uint32_t pixel = bitmap->values[i];
            const int bitmapRow = rowOfElement(index, reciprocal);
            const int row = bitmapRow + y, column = index - bitmapRow * changes.width + x;
            uint32_t& shownPixel = screen[static_cast<size_t>(row) * screenWidth + column];
            const bool changed = shownPixel != pixel;
            shownPixel = pixel;
            growSpan(sinceCommit->spans[row / kBandRows], column, changed);
            if (listing) {
                offsets[i] = changed
                                 ? (runSetup.shown.top + row * size) * bufferWidth + runSetup.shown.left + column * size
                                 : -1;
                pixels[i] = pixel | kOpaque;
            }
        }
        if (!listing)
            return;
        int32_t kept = 0;
        for (int32_t i = 0; i < points; i++) {
            offsets[kept] = offsets[i];
            pixels[kept] = pixels[i];
            kept += offsets[i] >= 0;
        }
        sinceCommit->pointCount = noted + kept;
        return;
    }
    sinceCommit->pointCount = -1;
    catchUpStale(bitmap, bitmap->lastFrame);
    for (int i = 0; i < count; i++) {
        const BandRect& part = changes.parts[i];
        const int left = std::max({part.left, -x, 0}), top = std::max({part.top, -y, 0});
        const int right = std::min({part.right, changes.width, screenWidth - x});
        const int bottom = std::min({part.bottom, changes.height, screenHeight - y});
        if (left >= right || top >= bottom)
            continue;
        for (int row = top; row < bottom; row++)
            std::memcpy(screen + static_cast<size_t>(row + y) * screenWidth + left + x,
                        bitmap->pixels + static_cast<size_t>(row) * changes.width + left,
                        static_cast<size_t>(right - left) * 4);
        for (int band = (top + y) / kBandRows; band <= (bottom - 1 + y) / kBandRows; band++)
            sinceCommit->spans[band] = spanHull(sinceCommit->spans[band], {left + x, right + x});
    }
}

// Rows and columns of one part of the screen into the buffer as blocks of the pixel size, from where
// the blocks begin.
static void drawPart(uint32_t* target, const BandRect& part)
{
    const size_t bufferRowBytes = static_cast<size_t>(bufferWidth) * 4;
    uint32_t* origin = target + static_cast<size_t>(runSetup.shown.top) * bufferWidth + runSetup.shown.left;
    expandBlocks<uint32_t, uint32_t>(screen, static_cast<size_t>(runSetup.shown.frameWidth) * 4, origin, bufferRowBytes,
                                     runSetup.shown.size, part, [](uint32_t pixel) { return pixel | kOpaque; });
}

// A change's listed elements into the buffer, each as its block of the pixel size.
static void drawPoints(uint32_t* target, const ScreenChange& change)
{
    const int size = runSetup.shown.size;
    const int32_t* const offsets = change.points;
    const uint32_t* const pixels = change.values;
    const int32_t count = change.pointCount;
    if (size == 1) {
        for (int32_t i = 0; i < count; i++) {
            if (i + kAhead < count)
                __builtin_prefetch(target + offsets[i + kAhead], 1);
            target[offsets[i]] = pixels[i];
        }
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        uint32_t* first = target + offsets[i];
        for (int r = 0; r < size; r++, first += bufferWidth) {
            for (int c = 0; c < size; c++)
                first[c] = pixels[i];
        }
    }
}

// Brings the buffer up to the screen: the changes of the commits since it was drawn, oldest first,
// so that an element changed twice ends at its last value; or all of the screen when they are no
// longer kept.
static void drawBuffer(WaylandBuffer& buffer)
{
    const int screenHeight = runSetup.shown.frameHeight;
    if (buffer.drawnAt == 0 || commits + 1 - buffer.drawnAt > kChanges - 1) {
        drawPart(buffer.pixels, {0, 0, runSetup.shown.frameWidth, screenHeight});
        return;
    }
    for (uint64_t commit = buffer.drawnAt + 1; commit <= commits + 1; commit++) {
        const ScreenChange& change = changeRing[commit % kChanges];
        if (change.pointCount >= 0) {
            drawPoints(buffer.pixels, change);
            continue;
        }
        for (int band = 0; band < screenBands; band++) {
            const ColumnSpan span = change.spans[band];
            if (span.first < span.end)
                drawPart(buffer.pixels,
                         {span.first, band * kBandRows, span.end, std::min(screenHeight, (band + 1) * kBandRows)});
        }
    }
}

// The change's damage in buffer pixels into damageParts, fitted to its listed elements' blocks where
// it lists them, else to its bands' columns; the count.
static int fitDamage(const ScreenChange& change)
{
    const int size = runSetup.shown.size, left = runSetup.shown.left, top = runSetup.shown.top;
    if (change.pointCount >= 0) {
        damageAddBlocks(damageGrid, change.points, change.pointCount, size);
    } else {
        const int screenHeight = runSetup.shown.frameHeight;
        for (int band = 0; band < screenBands; band++) {
            const ColumnSpan span = change.spans[band];
            if (span.first < span.end)
                damageAddRect(damageGrid,
                              {left + span.first * size, top + band * kBandRows * size, left + span.end * size,
                               top + std::min(screenHeight, (band + 1) * kBandRows) * size});
        }
    }
    return damageFit(damageGrid, kDamagePartCost, damageParts);
}

// Commits the screen when a picture waits, the last frame callback has come back and a buffer is
// free. A picture that changes nothing since the last commit, overlay and all, is shown already:
// it is not committed, so a frame that shows the same picture again costs neither us nor the
// compositor anything.
static void commit()
{
    if (!framePending || !haveBuffers)
        return;
    bool changed = false;
    for (int band = 0; band < screenBands && !changed; band++)
        changed = sinceCommit->spans[band].first < sinceCommit->spans[band].end;
    if (!changed && !wholeDamage && !overlay) {
        framePending = false;
        return;
    }
    if (callbackPending)
        return;
    WaylandBuffer* free = nullptr;
    for (WaylandBuffer& buffer : buffers) {
        if (!buffer.busy) {
            free = &buffer;
            break;
        }
    }
    if (!free)
        return;
    drawBuffer(*free);
    const int boxWidth = std::min(overlayWidth, bufferWidth), boxHeight = std::min(overlayHeight, bufferHeight);
    if (overlay) {
        for (int row = 0; row < boxHeight; row++) {
            uint32_t* out = free->pixels + static_cast<size_t>(bufferHeight - boxHeight + row) * bufferWidth;
            const uint32_t* in = overlay + static_cast<size_t>(row) * overlayWidth;
            for (int x = 0; x < boxWidth; x++)
                out[x] = in[x] | kOpaque;
        }
        wl_surface_damage_buffer(surface, 0, bufferHeight - boxHeight, boxWidth, boxHeight);
    }
    if (wholeDamage) {
        wl_surface_damage_buffer(surface, 0, 0, bufferWidth, bufferHeight);
    } else {
        const int count = fitDamage(*sinceCommit);
        for (int i = 0; i < count; i++) {
            const BandRect& part = damageParts[i];
            wl_surface_damage_buffer(surface, part.left, part.top, part.right - part.left, part.bottom - part.top);
        }
    }
    commits++;
    free->drawnAt = commits;
    sinceCommit = &changeRing[(commits + 1) % kChanges];
    sinceCommit->pointCount = 0;
    std::fill_n(sinceCommit->spans, screenBands, kNoColumns);
    wholeDamage = false;
    framePending = false;
    free->busy = true;
    callbackPending = true;
    frameCallback = wl_surface_frame(surface);
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(frameCallback), replyQueue);
    wl_callback_add_listener(frameCallback, &kFrameListener, nullptr);
    wl_surface_attach(surface, free->buffer, 0, 0);
    wl_surface_commit(surface);
    wl_display_flush(wlDisplay);
}

bool presentSurfaceShows()
{
    return haveBuffers;
}

void presentSurfaceOverlay(const uint32_t* pixels, int width, int height)
{
    overlay = pixels;
    overlayWidth = width;
    overlayHeight = height;
}

// The seam's overlay hook has given the box for this picture, if any: the picture waits for its commit.
static void flip()
{
    framePending = true;
    commit();
}

// The host's pump has read the connection; the answers it queued are taken here.
void presentSurfaceCommitWaiting()
{
    if (replyQueue && wl_display_dispatch_queue_pending(wlDisplay, replyQueue) >= 0)
        commit();
}

// What the connection holds for the backend, taken without waiting; after a failure, nothing more.
static void readAnswers()
{
    if (!connectionFailed && !wlconnReadFor(replyQueue))
        connectionFailed = true;
}

// Waits until the run's delay has passed since the frame began, and as long again for each quiet
// frame after it, or until the host's stop is readable, committing the waiting picture as soon as the
// compositor lets it. Frames keep their pace exactly while they are quick; a frame that took longer
// starts the next one at once. The overlay is drawn at every flip, so with it every frame keeps its
// own wait. The connection is read at each wake-up, and watched while a picture waits for the
// compositor or much of the wait is left, so that the host hears of input within kLongestUnread.
static bool waitUntil(int64_t until)
{
    while (true) {
        readAnswers();
        commit();
        const int64_t left = until - monotonicMicroseconds();
        if (left <= 0)
            return false;
        const bool watch = !connectionFailed && (framePending || left > kLongestUnread);
        pollfd watched[2] = {{runSetup.wakeFd, POLLIN, 0}, {wl_display_get_fd(wlDisplay), POLLIN, 0}};
        if (poll(watched, watch ? 2 : 1, static_cast<int>((left + 999) / 1000)) > 0 && (watched[0].revents & POLLIN))
            return true;
    }
}

static int pace(int quietFrames)
{
    return paceFrame(pacing, waitUntil, runSetup.delay, quietFrames, runSetup.onFlip != nullptr);
}

// The surface is the host's; nothing to do here, the host ends its own loop.
static void requestClose()
{
}

const PresentBackend waylandPresent = {setUp, makeBitmap, upload, blit, flip, freeBitmap, pace, requestClose, &pacing};
