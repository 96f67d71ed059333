// The render loop's presentation on Wayland: a bitmap is the frame in client memory, a blit copies
// its changed parts into the screen at the frame's size, and a flip commits the screen in one of a
// few shared-memory buffers of one pool at device pixels, each pixel of the frame a block of the
// pixel size. Each buffer keeps what changed on the screen since it was last drawn, so a free buffer
// is brought up to date by copying only that (the buffer's age); each commit damages what changed
// since the commit before, in a bounded number of rectangles. A flip never waits: while the
// compositor holds back the last frame callback or every buffer, the screen waits and the next flip,
// or the pacing as soon as the callback or a buffer comes back, commits the latest picture.
#include "display/present_wayland.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "display/blocks.h"
#include "display/changes.h"
#include "display/wlconn_wayland.h"

// The buffers: enough that a compositor holding two, as some do, never leaves the loop without one.
constexpr int kBuffers = 4;
constexpr int kMostDamage = 32;         // rectangles a commit damages at most; the whole buffer above that
constexpr int kDamagePartCost = 16384;  // pixels of damage that cost the compositor as much as one more rectangle
struct WaylandBuffer {
    wl_buffer* buffer;
    uint32_t* pixels;           // its memory in the pool
    std::atomic<bool> busy;     // the compositor holds it
    ColumnSpan* stale;          // per band of the screen, what changed since it was last drawn
};
static WaylandBuffer buffers[kBuffers];
static wl_shm_pool* pool = nullptr; // the buffers' pool and its memory
static void* poolMemory = nullptr;
static size_t poolBytes = 0;
static int bufferWidth = 0, bufferHeight = 0; // the buffers' size in device pixels

// The screen: the frames' pixels as the blits left them, and what changed since the last commit.
static wl_surface* surface = nullptr;            // where the frames go
static PresentSetup run = {{1, 0, 0, 0, 0, 0, 0}, 0, -1, nullptr}; // what setUp took
static uint32_t* screen = nullptr;               // frameWidth x frameHeight pixels
static int screenBands = 0;                      // bands of rows of the screen
static ColumnSpan* sinceCommit = nullptr;        // per band, what the blits changed since the last commit
static BandRect* damageParts = nullptr;          // the parts of a commit's damage, one a band at most
static bool wholeDamage = true;                  // the next commit damages the whole buffer
static bool framePending = false;                // a flip's picture waits for its commit
static std::atomic<bool> callbackPending{false}; // the last commit's frame callback has not come back
static wl_callback* frameCallback = nullptr;     // that callback, destroyed when it comes back or at the end
static int wake = -1;                            // an eventfd the compositor's answers make readable for the pacing
static int64_t frameStart = -1;                  // monotonic microseconds when the current frame began

// One bitmap of the render loop: its pixels and what its uploads and blits must copy.
struct WaylandBitmap {
    uint32_t* pixels;
    ChangeTracker changes;
};

static int64_t monotonicMicroseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

static void signalWake()
{
    const uint64_t one = 1;
    ssize_t written = write(wake, &one, sizeof one);
    (void)written;
}

static void bufferReleased(void* data, wl_buffer*)
{
    static_cast<WaylandBuffer*>(data)->busy.store(false);
    signalWake();
}

static const wl_buffer_listener kBufferListener = {bufferReleased};

static void frameDone(void*, wl_callback* callback, uint32_t)
{
    wl_callback_destroy(callback);
    frameCallback = nullptr;
    callbackPending.store(false);
    signalWake();
}

static const wl_callback_listener kFrameListener = {frameDone};

bool presentSurfaceAttach(wl_surface* target)
{
    surface = target;
    if (wake < 0)
        wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wake >= 0;
}

static void freeBuffers()
{
    for (WaylandBuffer& buffer : buffers) {
        if (buffer.buffer)
            wl_buffer_destroy(buffer.buffer);
        std::free(buffer.stale);
        buffer.buffer = nullptr;
        buffer.stale = nullptr;
        buffer.busy.store(false);
    }
    if (pool)
        wl_shm_pool_destroy(pool);
    if (poolMemory)
        munmap(poolMemory, poolBytes);
    pool = nullptr;
    poolMemory = nullptr;
    std::free(screen);
    std::free(sinceCommit);
    std::free(damageParts);
    screen = nullptr;
    sinceCommit = nullptr;
    damageParts = nullptr;
    bufferWidth = bufferHeight = 0;
}

void presentSurfaceDetach()
{
    freeBuffers();
    if (frameCallback)
        wl_callback_destroy(frameCallback);
    frameCallback = nullptr;
    callbackPending.store(false);
    if (wake >= 0)
        close(wake);
    wake = -1;
    surface = nullptr;
}

// New buffers at the screen's device size, all black, and a black screen, for every run: a run may
// change the pixel size and not the device size. The first commit damages it all. Without them (a
// size the memory cannot hold) the flips show nothing.
static void setUp(const PresentSetup& setup)
{
    run = setup;
    frameStart = -1;
    framePending = false;
    wholeDamage = true;
    freeBuffers();
    const size_t stride = static_cast<size_t>(setup.shown.width) * 4;
    const size_t bytes = stride * static_cast<size_t>(setup.shown.height);
    if (bytes == 0 || bytes * kBuffers > INT32_MAX)
        return;
    const int frameWidth = setup.shown.frameWidth, frameHeight = setup.shown.frameHeight;
    screenBands = bandCount(frameHeight);
    screen = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(frameWidth) * frameHeight, 4));
    sinceCommit = static_cast<ColumnSpan*>(std::calloc(static_cast<size_t>(screenBands), sizeof(ColumnSpan)));
    damageParts = static_cast<BandRect*>(std::calloc(static_cast<size_t>(screenBands), sizeof(BandRect)));
    poolBytes = bytes * kBuffers;
    pool = screen && sinceCommit && damageParts ? wlconnMakePool(poolBytes, poolMemory) : nullptr;
    if (!pool) {
        freeBuffers();
        return;
    }
    for (int i = 0; i < kBuffers; i++) {
        WaylandBuffer& buffer = buffers[i];
        buffer.pixels = reinterpret_cast<uint32_t*>(static_cast<char*>(poolMemory) + bytes * i);
        buffer.stale = static_cast<ColumnSpan*>(std::calloc(static_cast<size_t>(screenBands), sizeof(ColumnSpan)));
        buffer.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(bytes * i), setup.shown.width,
                                                  setup.shown.height, static_cast<int32_t>(stride),
                                                  WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffer.buffer, &kBufferListener, &buffer);
        if (!buffer.stale) {
            freeBuffers();
            return;
        }
    }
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
    delete bitmap;
}

static void upload(void* handle, const PresentFrame& frame);

static void* makeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    if (width <= 0 || height <= 0 || bitsPerPixel != 32)
        return nullptr;
    WaylandBitmap* bitmap = new WaylandBitmap();
    bitmap->pixels = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(width) * height, 4));
    if (!bitmap->pixels || !changesOpen(bitmap->changes, width, height, 1)) {
        freeBitmap(bitmap);
        return nullptr;
    }
    if (initialBits)
        upload(bitmap, presentPlainFrame(initialBits, width, height, bitsPerPixel,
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
    if (rows < height) {
        // A short upload leaves the rows below as they were, which may be anything.
        const BandRect shortPart = {0, 0, width, rows};
        copyPart(bitmap->pixels, source, width, shortPart);
        changesUnknown(changes, {0, 0, width, height});
        changesTargetUnknown(changes);
        return;
    }
    const int count = changesToUploadFrame(changes, frame, rowBytes, 4, 0);
    for (int i = 0; i < count; i++)
        copyPart(bitmap->pixels, source, width, changes.parts[i]);
}

// The parts of the bitmap that changed since its last blit onto the screen at x, y, clipped to it.
static void blit(void* handle, int x, int y, int width, int height)
{
    WaylandBitmap* bitmap = static_cast<WaylandBitmap*>(handle);
    if (!bitmap || !screen)
        return;
    const int screenWidth = run.shown.frameWidth, screenHeight = run.shown.frameHeight;
    ChangeTracker& changes = bitmap->changes;
    const int count = changesToBlit(changes, x, y, width, height, 0);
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
            sinceCommit[band] = spanHull(sinceCommit[band], {left + x, right + x});
    }
}

// Rows and columns of one part of the screen into the buffer as blocks of the pixel size, from where
// the blocks begin.
static void drawPart(uint32_t* target, const BandRect& part)
{
    const size_t bufferRowBytes = static_cast<size_t>(bufferWidth) * 4;
    uint32_t* origin = target + static_cast<size_t>(run.shown.top) * bufferWidth + run.shown.left;
    expandBlocks<uint32_t, uint32_t>(screen, static_cast<size_t>(run.shown.frameWidth) * 4, origin, bufferRowBytes,
                                     run.shown.size, part, [](uint32_t pixel) { return pixel; });
}

// Commits the screen when a picture waits, the last frame callback has come back and a buffer is free.
static void commit()
{
    if (!framePending || !pool || callbackPending.load())
        return;
    WaylandBuffer* free = nullptr;
    for (WaylandBuffer& buffer : buffers) {
        if (!buffer.busy.load()) {
            free = &buffer;
            break;
        }
    }
    if (!free)
        return;
    const int screenHeight = run.shown.frameHeight;
    for (int band = 0; band < screenBands; band++) {
        for (WaylandBuffer& buffer : buffers)
            buffer.stale[band] = spanHull(buffer.stale[band], sinceCommit[band]);
        const ColumnSpan stale = free->stale[band];
        if (stale.first < stale.end)
            drawPart(free->pixels, {stale.first, band * kBandRows, stale.end,
                                    std::min(screenHeight, (band + 1) * kBandRows)});
        free->stale[band] = {0, 0};
    }
    const int size = run.shown.size;
    const int count = joinBands(sinceCommit, screenBands, screenHeight, run.shown.frameWidth, kDamagePartCost,
                                damageParts);
    if (wholeDamage || count > kMostDamage) {
        wl_surface_damage_buffer(surface, 0, 0, bufferWidth, bufferHeight);
    } else {
        for (int i = 0; i < count; i++) {
            const BandRect& part = damageParts[i];
            wl_surface_damage_buffer(surface, run.shown.left + part.left * size, run.shown.top + part.top * size,
                                     (part.right - part.left) * size, (part.bottom - part.top) * size);
        }
    }
    std::memset(sinceCommit, 0, static_cast<size_t>(screenBands) * sizeof(ColumnSpan));
    wholeDamage = false;
    framePending = false;
    free->busy.store(true);
    callbackPending.store(true);
    frameCallback = wl_surface_frame(surface);
    wl_callback_add_listener(frameCallback, &kFrameListener, nullptr);
    wl_surface_attach(surface, free->buffer, 0, 0);
    wl_surface_commit(surface);
    wl_display_flush(wlDisplay);
}

static void flip()
{
    framePending = true;
    commit();
}

void presentSurfaceSettle()
{
    commit();
}

static void drainWake()
{
    uint64_t count = 0;
    ssize_t got = read(wake, &count, sizeof count);
    (void)got;
}

// Waits until the run's delay has passed since the frame began, or until the host's stop is
// readable, committing the waiting picture as soon as the compositor lets it. Frames keep their
// pace exactly while they are quick; a frame that took longer starts the next one at once.
static void pace()
{
    const int64_t now = monotonicMicroseconds();
    if (frameStart < 0)
        frameStart = now;
    const int64_t due = frameStart + run.delay;
    while (true) {
        drainWake();
        commit();
        const int64_t left = due - monotonicMicroseconds();
        if (left <= 0)
            break;
        pollfd watched[2] = {{run.wakeFd, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(watched, 2, static_cast<int>((left + 999) / 1000)) > 0 && (watched[0].revents & POLLIN))
            break;
    }
    frameStart = now < due ? due : now;
}

// The surface is the host's; nothing to do here, the host ends its own loop.
static void requestClose()
{
}

const PresentBackend waylandPresent = {setUp, makeBitmap, upload, blit, flip, freeBitmap, pace, requestClose};
