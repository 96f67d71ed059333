// Owns the idle watcher's Wayland connection, apart from any saver's: the seat, the idle protocols
// the compositor offers (ext-idle-notify-v1, else org_kde_kwin_idle) and the watch of its descriptor
// in the main loop. The connection stays open whatever the source, so that the watcher ends with the
// compositor that the saver is shown on.
#include <glib-unix.h>
#include <glib.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

#include "display/protocols/ext-idle-notify-v1-client.h"
#include "display/protocols/idle-client.h"
#include "host/idle_linux.h"

// The connection and what it bound.
static wl_display* display = nullptr;
static wl_registry* registry = nullptr;
static wl_seat* seat = nullptr;
static ext_idle_notifier_v1* notifier = nullptr;         // ext-idle-notify-v1, where offered
static org_kde_kwin_idle* kdeIdle = nullptr;             // org_kde_kwin_idle, where offered
static ext_idle_notification_v1* notification = nullptr; // the watch of extIdleSource
static org_kde_kwin_idle_timeout* kdeTimeout = nullptr;  // the watch of kdeIdleSource
static guint connectionWatch = 0;                        // the main loop's watch of the descriptor
static const IdleWatcher* watcher = nullptr;             // whom the connection's and the sources' words go to

static void globalAdded(void*, wl_registry*, uint32_t name, const char* interface, uint32_t)
{
    if (!std::strcmp(interface, wl_seat_interface.name) && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!std::strcmp(interface, ext_idle_notifier_v1_interface.name))
        notifier =
            static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    else if (!std::strcmp(interface, org_kde_kwin_idle_interface.name))
        kdeIdle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
}

static void globalRemoved(void*, wl_registry*, uint32_t)
{
}

static const wl_registry_listener kRegistryListener = {globalAdded, globalRemoved};

// Reads and dispatches what came; a connection that failed or closed ends the watcher.
static gboolean connectionReadable(gint, GIOCondition condition, gpointer)
{
    if (wl_display_dispatch(display) < 0 || (condition & (G_IO_HUP | G_IO_ERR))) {
        connectionWatch = 0;
        watcher->lost("lost the connection to the Wayland compositor");
        return G_SOURCE_REMOVE;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        connectionWatch = 0;
        watcher->lost("lost the connection to the Wayland compositor");
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

static void syncAnswered(void* data, wl_callback* callback, uint32_t)
{
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

static const wl_callback_listener kSyncListener = {syncAnswered};

// The pause between tries of a connection, which a stop signal cuts short; a pause left behind by a
// stop ends later on its own.
constexpr guint kConnectPause = 50;               // milliseconds
constexpr gint64 kCompositorStartTime = 10000000; // microseconds a compositor's socket may take no connection
static bool paused = false;

static gboolean pauseOver(gpointer)
{
    paused = true;
    return G_SOURCE_REMOVE;
}

// The globals come in the main loop, which takes a stop signal while the compositor is silent.
bool idleWaylandOpen(const IdleWatcher& told, const char*& why)
{
    watcher = &told;
    why = "cannot connect to the compositor";
    // A relative name with no runtime folder names no compositor, which libwayland would say itself.
    const char* named = g_getenv("WAYLAND_DISPLAY");
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!g_getenv("WAYLAND_SOCKET") && !(named && named[0] == '/') && !(runtime && *runtime))
        return false;
    display = wl_display_connect(nullptr);
    // A compositor whose socket is there but that takes no connection yet, as at log-in while it
    // starts, is tried again for a while.
    gchar* socket = named && named[0] == '/'
                        ? g_strdup(named)
                        : g_build_filename(runtime ? runtime : "", named ? named : "wayland-0", nullptr);
    const gint64 deadline = g_get_monotonic_time() + kCompositorStartTime;
    while (!display && g_file_test(socket, G_FILE_TEST_EXISTS) && g_get_monotonic_time() < deadline) {
        paused = false;
        g_timeout_add(kConnectPause, pauseOver, nullptr);
        if (!watcher->waitFor(paused))
            break;
        display = wl_display_connect(nullptr);
    }
    g_free(socket);
    if (!display)
        return false;
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    connectionWatch =
        g_unix_fd_add(wl_display_get_fd(display), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                      connectionReadable, nullptr);
    bool answered = false;
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &kSyncListener, &answered);
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        idleWaylandClose();
        return false;
    }
    if (!watcher->waitFor(answered)) {
        why = "no answer from the compositor";
        wl_callback_destroy(sync);
        idleWaylandClose();
        return false;
    }
    return true;
}

void idleWaylandClose()
{
    if (connectionWatch)
        g_source_remove(connectionWatch);
    connectionWatch = 0;
    if (kdeIdle)
        org_kde_kwin_idle_destroy(kdeIdle);
    if (notifier)
        ext_idle_notifier_v1_destroy(notifier);
    if (seat)
        wl_seat_destroy(seat);
    if (registry)
        wl_registry_destroy(registry);
    kdeIdle = nullptr;
    notifier = nullptr;
    seat = nullptr;
    registry = nullptr;
    if (display)
        wl_display_disconnect(display);
    display = nullptr;
}

// Both protocols say the same two things.
static void notificationIdled(void*, ext_idle_notification_v1*)
{
    watcher->noticed(true);
}

static void notificationResumed(void*, ext_idle_notification_v1*)
{
    watcher->noticed(false);
}

static void timeoutIdle(void*, org_kde_kwin_idle_timeout*)
{
    watcher->noticed(true);
}

static void timeoutResumed(void*, org_kde_kwin_idle_timeout*)
{
    watcher->noticed(false);
}

static const ext_idle_notification_v1_listener kNotificationListener = {notificationIdled, notificationResumed};
static const org_kde_kwin_idle_timeout_listener kTimeoutListener = {timeoutIdle, timeoutResumed};

static bool flushed()
{
    return wl_display_flush(display) >= 0;
}

static bool extOpen(uint32_t milliseconds, const IdleWatcher&)
{
    if (!display || !notifier || !seat)
        return false;
    notification = ext_idle_notifier_v1_get_idle_notification(notifier, milliseconds, seat);
    ext_idle_notification_v1_add_listener(notification, &kNotificationListener, nullptr);
    return flushed();
}

static bool kdeOpen(uint32_t milliseconds, const IdleWatcher&)
{
    if (!display || !kdeIdle || !seat)
        return false;
    kdeTimeout = org_kde_kwin_idle_get_idle_timeout(kdeIdle, seat, milliseconds);
    org_kde_kwin_idle_timeout_add_listener(kdeTimeout, &kTimeoutListener, nullptr);
    return flushed();
}

// The compositor itself holds these back while an idle inhibitor is active.
static bool notInhibited()
{
    return false;
}

static void extClose()
{
    if (notification)
        ext_idle_notification_v1_destroy(notification);
    notification = nullptr;
}

static void kdeClose()
{
    if (kdeTimeout)
        org_kde_kwin_idle_timeout_release(kdeTimeout);
    kdeTimeout = nullptr;
}

const IdleSource extIdleSource = {"ext-idle-notify-v1", extOpen, notInhibited, extClose};
const IdleSource kdeIdleSource = {"org_kde_kwin_idle", kdeOpen, notInhibited, kdeClose};
