// Owns the saver's Wayland connection: the registry and the globals bound from it, the outputs and
// their modes and scales as the compositor announces and withdraws them, the pools of shared memory
// behind every buffer, and the event pump, which runs on the host's thread. While the render loop
// runs, its thread reads the connection instead, as it paces its frames, and wakes the host only
// for the host's own events: the compositor's answers to every commit then cost no wake-up of the
// host. Every wait for the compositor has a deadline or a wake, so a compositor that stops answering
// never holds the saver past a signal.
#include "display/wlconn_wayland.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "display/monotonic_posix.h"
#include "display/protocols/relative-pointer-unstable-v1-client.h"
#include "display/protocols/viewporter-client.h"
#include "display/protocols/wlr-layer-shell-unstable-v1-client.h"
#include "display/protocols/xdg-shell-client.h"

// The connection and the globals bound.
wl_display* wlDisplay = nullptr;
wl_compositor* wlCompositor = nullptr;
wl_shm* wlShm = nullptr;
xdg_wm_base* wlWmBase = nullptr;
zwlr_layer_shell_v1* wlLayerShell = nullptr;
wp_viewporter* wlViewporter = nullptr;
zwp_relative_pointer_manager_v1* wlRelativePointers = nullptr;
static wl_registry* registry = nullptr;
static int hostWake = -1; // an eventfd: the host's queue holds events that another thread read for it

// The outputs and the seats, and who is told of their changes.
WaylandOutput wlOutputs[kMostOutputs];
bool wlOutputsChanged = false;
static uint64_t outputsAnnounced = 0; // outputs announced so far, each one's serial
WaylandSeat wlSeats[kMostSeats];
void (*wlOnSeat)(int entry) = nullptr;
void (*wlOnOutputChange)() = nullptr;

static void shellPing(void*, xdg_wm_base* shell, uint32_t serial)
{
    xdg_wm_base_pong(shell, serial);
}

static const xdg_wm_base_listener kShellListener = {shellPing};

static void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                           int32_t)
{
}

static void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    WaylandOutput& output = *static_cast<WaylandOutput*>(data);
    if (!(flags & WL_OUTPUT_MODE_CURRENT))
        return;
    output.width = width;
    output.height = height;
    wlOutputsChanged = true;
    if (wlOnOutputChange)
        wlOnOutputChange();
}

static void outputDone(void*, wl_output*)
{
}

static void outputScale(void* data, wl_output*, int32_t factor)
{
    static_cast<WaylandOutput*>(data)->scale = factor > 0 ? factor : 1;
    wlOutputsChanged = true;
    if (wlOnOutputChange)
        wlOnOutputChange();
}

// Outputs are bound at version 2 at most, which sends neither name nor description.
static const wl_output_listener kOutputListener = {outputGeometry, outputMode, outputDone,
                                                   outputScale,    nullptr,    nullptr};

static void addOutput(uint32_t name, uint32_t version)
{
    for (WaylandOutput& entry : wlOutputs) {
        if (entry.output)
            continue;
        entry = {};
        entry.name = name;
        entry.scale = 1;
        entry.serial = ++outputsAnnounced;
        entry.output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, version < 2 ? version : 2));
        wl_output_add_listener(entry.output, &kOutputListener, &entry);
        wlOutputsChanged = true;
        return;
    }
}

// A seat's capabilities are kept from its first event on, whoever listens to them yet.
static void seatCapabilities(void* data, wl_seat*, uint32_t capabilities)
{
    WaylandSeat& seat = *static_cast<WaylandSeat*>(data);
    seat.capabilities = capabilities;
    if (wlOnSeat)
        wlOnSeat(static_cast<int>(&seat - wlSeats));
}

static void seatName(void*, wl_seat*, const char*)
{
}

static const wl_seat_listener kSeatListener = {seatCapabilities, seatName};

static void addSeat(uint32_t name, uint32_t version)
{
    for (WaylandSeat& entry : wlSeats) {
        if (entry.seat)
            continue;
        entry = {};
        entry.name = name;
        entry.seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5));
        wl_seat_add_listener(entry.seat, &kSeatListener, &entry);
        return;
    }
}

// The listener lets the seat's devices go first; the seat itself then goes with a request where
// its version has one.
static void removeSeat(WaylandSeat& entry)
{
    entry.capabilities = 0;
    if (wlOnSeat)
        wlOnSeat(static_cast<int>(&entry - wlSeats));
    if (wl_seat_get_version(entry.seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(entry.seat);
    else
        wl_seat_destroy(entry.seat);
    entry = {};
}

static void globalAdded(void*, wl_registry*, uint32_t name, const char* interface, uint32_t version)
{
    if (!std::strcmp(interface, wl_compositor_interface.name)) {
        wlCompositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, version < 4 ? version : 4));
    } else if (!std::strcmp(interface, wl_shm_interface.name)) {
        wlShm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (!std::strcmp(interface, xdg_wm_base_interface.name)) {
        wlWmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(wlWmBase, &kShellListener, nullptr);
    } else if (!std::strcmp(interface, zwlr_layer_shell_v1_interface.name)) {
        wlLayerShell =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (!std::strcmp(interface, wp_viewporter_interface.name)) {
        wlViewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (!std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name)) {
        wlRelativePointers = static_cast<zwp_relative_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_relative_pointer_manager_v1_interface, 1));
    } else if (!std::strcmp(interface, wl_seat_interface.name)) {
        addSeat(name, version);
    } else if (!std::strcmp(interface, wl_output_interface.name)) {
        addOutput(name, version);
    }
}

static void globalRemoved(void*, wl_registry*, uint32_t name)
{
    for (WaylandOutput& entry : wlOutputs) {
        if (entry.output && entry.name == name) {
            wl_output_destroy(entry.output);
            entry = {};
            wlOutputsChanged = true;
        }
    }
    for (WaylandSeat& entry : wlSeats) {
        if (entry.seat && entry.name == name)
            removeSeat(entry);
    }
}

static const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

static void syncAnswered(void* data, wl_callback* callback, uint32_t)
{
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

static const wl_callback_listener kSyncListener = {syncAnswered};

static bool readable(int fd)
{
    pollfd watched = {fd, POLLIN, 0};
    return fd >= 0 && poll(&watched, 1, 0) > 0;
}

// A roundtrip that gives up at the deadline or once wakeFd is readable: libwayland's own waits
// without end and takes no signal for an answer.
static WaylandOpened roundtrip(int wakeFd)
{
    bool answered = false;
    wl_callback* callback = wl_display_sync(wlDisplay);
    wl_callback_add_listener(callback, &kSyncListener, &answered);
    const int64_t deadline = monotonicMicroseconds() + kWaylandAnswerTime;
    while (!answered) {
        const int64_t left = deadline - monotonicMicroseconds();
        if (readable(wakeFd) || left <= 0) {
            wl_callback_destroy(callback);
            return readable(wakeFd) ? WaylandOpenedStopped : WaylandOpenedSilent;
        }
        if (!wlconnPump(wakeFd, -1, left)) {
            if (!answered)
                wl_callback_destroy(callback);
            return WaylandOpenedRefused;
        }
    }
    return WaylandOpenedOk;
}

// A relative name with no runtime folder to find it in names no compositor, which libwayland would
// say on the saver's own output.
WaylandOpened wlconnOpen(const char* name, int wakeFd)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!std::getenv("WAYLAND_SOCKET") && wlconnName(name)[0] != '/' && (!runtime || !*runtime))
        return WaylandOpenedRefused;
    wlDisplay = wl_display_connect(name);
    if (!wlDisplay)
        return WaylandOpenedRefused;
    hostWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (hostWake < 0)
        return WaylandOpenedRefused;
    registry = wl_display_get_registry(wlDisplay);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    // The globals, then what the outputs and the seats say of themselves.
    WaylandOpened opened = roundtrip(wakeFd);
    if (opened == WaylandOpenedOk)
        opened = roundtrip(wakeFd);
    return opened;
}

const char* wlconnName(const char* name)
{
    const char* named = name ? name : std::getenv("WAYLAND_DISPLAY");
    return named && *named ? named : "wayland-0";
}

// Every global bound goes before the connection; the layer shell's destructor request is newer than
// the version bound, so its proxy goes without a request.
void wlconnClose()
{
    for (WaylandOutput& entry : wlOutputs) {
        if (entry.output)
            wl_output_destroy(entry.output);
        entry = {};
    }
    if (wlLayerShell)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(wlLayerShell));
    if (wlWmBase)
        xdg_wm_base_destroy(wlWmBase);
    if (wlViewporter)
        wp_viewporter_destroy(wlViewporter);
    if (wlRelativePointers)
        zwp_relative_pointer_manager_v1_destroy(wlRelativePointers);
    for (WaylandSeat& entry : wlSeats) {
        if (entry.seat)
            removeSeat(entry);
    }
    if (wlShm)
        wl_shm_destroy(wlShm);
    if (wlCompositor)
        wl_compositor_destroy(wlCompositor);
    if (registry)
        wl_registry_destroy(registry);
    wlLayerShell = nullptr;
    wlWmBase = nullptr;
    wlViewporter = nullptr;
    wlRelativePointers = nullptr;
    wlShm = nullptr;
    wlCompositor = nullptr;
    registry = nullptr;
    if (wlDisplay)
        wl_display_disconnect(wlDisplay);
    wlDisplay = nullptr;
    if (hostWake >= 0)
        close(hostWake);
    hostWake = -1;
}

int wlconnFirstOutput()
{
    int first = -1;
    for (int i = 0; i < kMostOutputs; i++) {
        if (wlOutputs[i].output && (first < 0 || wlOutputs[i].serial < wlOutputs[first].serial))
            first = i;
    }
    return first;
}

bool wlconnPump(int wakeFd, int otherFd, int64_t timeout)
{
    while (wl_display_prepare_read(wlDisplay) != 0) {
        if (wl_display_dispatch_pending(wlDisplay) < 0)
            return false;
    }
    // What the socket had no room for goes as soon as it has: the compositor reads while we wait.
    if (wl_display_flush(wlDisplay) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(wlDisplay);
        return false;
    }
    pollfd watched[3] = {{wl_display_get_fd(wlDisplay), POLLIN, 0}, {wakeFd, POLLIN, 0}, {otherFd, POLLIN, 0}};
    const int ready = poll(watched, 3, timeout < 0 ? -1 : static_cast<int>((timeout + 999) / 1000));
    if (ready > 0 && (watched[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (wl_display_read_events(wlDisplay) < 0)
            return false;
    } else {
        wl_display_cancel_read(wlDisplay);
    }
    return wl_display_dispatch_pending(wlDisplay) >= 0;
}

static void wakeHost()
{
    const uint64_t one = 1;
    ssize_t written = write(hostWake, &one, sizeof one);
    (void)written;
}

bool wlconnReadFor(wl_event_queue* queue)
{
    while (wl_display_prepare_read_queue(wlDisplay, queue) != 0) {
        if (wl_display_dispatch_queue_pending(wlDisplay, queue) < 0) {
            wakeHost();
            return false;
        }
    }
    // The socket is read without waiting: what it holds now, if anything.
    if (wl_display_read_events(wlDisplay) < 0 || wl_display_dispatch_queue_pending(wlDisplay, queue) < 0) {
        wakeHost();
        return false;
    }
    if (wl_display_prepare_read(wlDisplay) != 0)
        wakeHost();
    else
        wl_display_cancel_read(wlDisplay);
    return true;
}

bool wlconnWaitForHost(int doneFd, int64_t timeout)
{
    pollfd watched[2] = {{doneFd, POLLIN, 0}, {hostWake, POLLIN, 0}};
    poll(watched, 2, timeout < 0 ? -1 : static_cast<int>((timeout + 999) / 1000));
    uint64_t count = 0;
    ssize_t got = read(hostWake, &count, sizeof count);
    (void)got;
    if (wl_display_dispatch_pending(wlDisplay) < 0)
        return false;
    if (wl_display_flush(wlDisplay) < 0 && errno != EAGAIN)
        return false;
    return wl_display_get_error(wlDisplay) == 0;
}

wl_shm_pool* wlconnMakePool(size_t bytes, void*& memory)
{
    const int fd = memfd_create("taluvex-frame", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* mapped = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
        mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    wl_shm_pool* pool = mapped != MAP_FAILED ? wl_shm_create_pool(wlShm, fd, static_cast<int32_t>(bytes)) : nullptr;
    close(fd);
    memory = pool ? mapped : nullptr;
    if (!pool && mapped != MAP_FAILED)
        munmap(mapped, bytes);
    if (pool)
        std::fill_n(static_cast<uint32_t*>(mapped), bytes / 4, kOpaque);
    return pool;
}
