// Owns the idle watcher's source on GNOME, where the compositor offers no idle protocol: mutter's
// idle monitor on the session bus (a watch of the idle time, whose WatchFired goes only to the
// connection that added it and fires again after each burst of input), and the session manager's
// inhibitors, which the idle monitor knows nothing of: a player holding the session from idling
// keeps the saver off, and when the last such hold goes while the session is still idle, the saver
// starts then. Every call waits a bounded time in the main loop, so a service or a bus that does not
// answer neither holds a stop signal back nor the saver for long: a session manager that does not
// say the session is held has it not held.
#include <gio/gio.h>

#include "host/idle_linux.h"

// The names on the bus.
static const char* const kMonitorName = "org.gnome.Mutter.IdleMonitor";
static const char* const kMonitorPath = "/org/gnome/Mutter/IdleMonitor/Core";
static const char* const kMonitorInterface = "org.gnome.Mutter.IdleMonitor";
static const char* const kSessionName = "org.gnome.SessionManager";
static const char* const kSessionPath = "/org/gnome/SessionManager";
static const char* const kSessionInterface = "org.gnome.SessionManager";
constexpr guint32 kInhibitIdle = 8; // IsInhibited's flag of holding the session from idling

// The connection and the subscriptions on it.
static GDBusConnection* bus = nullptr;
static guint fired = 0;                      // the subscription to WatchFired
static guint released = 0;                   // the subscription to the session manager's InhibitorRemoved
static guint32 watch = 0;                    // the idle monitor's id of our watch; 0 while none
static const IdleWatcher* watcher = nullptr; // whom the source's words go to
static guint64 idleTime = 0;                 // the idle time watched for, in milliseconds

// What a call or the bus's connection waited for: its answer, or word that nobody waits for it any
// more, which leaves it to the answer to free it.
struct Pending {
    bool answered;
    bool forgotten;
    GObject* answer; // a reply (GVariant) or the bus (GDBusConnection); null when it failed
    GCancellable* cancel;
};

static Pending* pending()
{
    Pending* waiting = g_new0(Pending, 1);
    waiting->cancel = g_cancellable_new();
    return waiting;
}

static void freePending(Pending* waiting)
{
    g_object_unref(waiting->cancel);
    g_free(waiting);
}

// The answer taken, or null when none came in time.
static gpointer await(Pending* waiting)
{
    if (!watcher->waitFor(waiting->answered)) {
        waiting->forgotten = true;
        g_cancellable_cancel(waiting->cancel);
        return nullptr;
    }
    gpointer answer = waiting->answer;
    freePending(waiting);
    return answer;
}

static void answered(Pending* waiting, gpointer answer, void (*drop)(gpointer))
{
    if (waiting->forgotten) {
        if (answer)
            drop(answer);
        freePending(waiting);
        return;
    }
    waiting->answer = static_cast<GObject*>(answer);
    waiting->answered = true;
}

static void dropReply(gpointer reply)
{
    g_variant_unref(static_cast<GVariant*>(reply));
}

static void replied(GObject* connection, GAsyncResult* result, gpointer data)
{
    answered(static_cast<Pending*>(data), g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, nullptr),
             dropReply);
}

static void connected(GObject*, GAsyncResult* result, gpointer data)
{
    answered(static_cast<Pending*>(data), g_bus_get_finish(result, nullptr), g_object_unref);
}

// A method's reply, or null (the error dropped) when the call failed, the service is not there or
// no answer came in time.
static GVariant* call(const char* name, const char* path, const char* interface, const char* method,
                      GVariant* arguments, const char* replyType)
{
    Pending* waiting = pending();
    g_dbus_connection_call(bus, name, path, interface, method, arguments, G_VARIANT_TYPE(replyType),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kIdleAnswerTime, waiting->cancel, replied, waiting);
    return static_cast<GVariant*>(await(waiting));
}

static void watchFired(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                       gpointer)
{
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    if (id == watch)
        watcher->noticed(true);
}

// The saver starts now if the session has been idle long enough already.
static gboolean idleAlready(gpointer)
{
    if (!bus)
        return G_SOURCE_REMOVE;
    GVariant* reply = call(kMonitorName, kMonitorPath, kMonitorInterface, "GetIdletime", nullptr, "(t)");
    if (!reply)
        return G_SOURCE_REMOVE;
    guint64 idle = 0;
    g_variant_get(reply, "(t)", &idle);
    g_variant_unref(reply);
    if (idle >= idleTime)
        watcher->noticed(true);
    return G_SOURCE_REMOVE;
}

// A hold released: the session may have been idle long enough meanwhile.
static void inhibitorRemoved(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*, gpointer)
{
    idleAlready(nullptr);
}

static void busClosed(GDBusConnection*, gboolean, GError*, gpointer)
{
    watcher->lost("lost the connection to the session bus");
}

static void mutterClose()
{
    if (!bus)
        return;
    // The watch goes with the connection too; nothing waits for this call's answer.
    if (watch)
        g_dbus_connection_call(bus, kMonitorName, kMonitorPath, kMonitorInterface, "RemoveWatch",
                               g_variant_new("(u)", watch), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kIdleAnswerTime,
                               nullptr, nullptr, nullptr);
    g_signal_handlers_disconnect_by_func(bus, reinterpret_cast<gpointer>(busClosed), nullptr);
    if (fired)
        g_dbus_connection_signal_unsubscribe(bus, fired);
    if (released)
        g_dbus_connection_signal_unsubscribe(bus, released);
    g_object_unref(bus);
    bus = nullptr;
    fired = released = 0;
    watch = 0;
}

// Subscribes before adding the watch, so that no firing of it goes unheard.
static bool mutterOpen(uint32_t milliseconds, const IdleWatcher& told)
{
    watcher = &told;
    Pending* waiting = pending();
    g_bus_get(G_BUS_TYPE_SESSION, waiting->cancel, connected, waiting);
    bus = static_cast<GDBusConnection*>(await(waiting));
    if (!bus)
        return false;
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    idleTime = milliseconds;
    fired = g_dbus_connection_signal_subscribe(bus, nullptr, kMonitorInterface, "WatchFired", kMonitorPath, nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, watchFired, nullptr, nullptr);
    released =
        g_dbus_connection_signal_subscribe(bus, nullptr, kSessionInterface, "InhibitorRemoved", kSessionPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, inhibitorRemoved, nullptr, nullptr);
    GVariant* reply = call(kMonitorName, kMonitorPath, kMonitorInterface, "AddIdleWatch",
                           g_variant_new("(t)", static_cast<guint64>(milliseconds)), "(u)");
    if (!reply) {
        mutterClose();
        return false;
    }
    g_variant_get(reply, "(u)", &watch);
    g_variant_unref(reply);
    g_signal_connect(bus, "closed", G_CALLBACK(busClosed), nullptr);
    // A watch added once the session has been idle past its time fires only after the next input,
    // so the idle time so far is asked too, from the main loop, once the watcher has the source.
    g_idle_add(idleAlready, nullptr);
    return true;
}

// Where there is no session manager (a bare compositor), nothing holds the session.
static bool mutterInhibited()
{
    GVariant* reply =
        call(kSessionName, kSessionPath, kSessionInterface, "IsInhibited", g_variant_new("(u)", kInhibitIdle), "(b)");
    if (!reply)
        return false;
    gboolean inhibited = FALSE;
    g_variant_get(reply, "(b)", &inhibited);
    g_variant_unref(reply);
    return inhibited;
}

const IdleSource mutterIdleSource = {"org.gnome.Mutter.IdleMonitor", mutterOpen, mutterInhibited, mutterClose};
