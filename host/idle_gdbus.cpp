// Owns the idle watcher's source on GNOME, where the compositor offers no idle protocol: mutter's
// idle monitor on the session bus (a watch of the idle time, whose WatchFired goes only to the
// connection that added it and fires again after each burst of input), and the session manager's
// inhibitors, which the idle monitor knows nothing of: a player holding the session from idling
// keeps the saver off, and when the last such hold goes while the session is still idle, the saver
// starts then.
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
static guint fired = 0;           // the subscription to WatchFired
static guint released = 0;        // the subscription to the session manager's InhibitorRemoved
static guint32 watch = 0;         // the idle monitor's id of our watch; 0 while none
static guint64 idleTime = 0;      // the idle time watched for, in milliseconds

// A method's reply, or null (the error dropped) when the call failed or the service is not there.
static GVariant* call(const char* name, const char* path, const char* interface, const char* method,
                      GVariant* arguments, const char* replyType)
{
    return g_dbus_connection_call_sync(bus, name, path, interface, method, arguments, G_VARIANT_TYPE(replyType),
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr);
}

static void watchFired(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                       gpointer)
{
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    if (id == watch)
        idleNoticed(true);
}

// A hold released: the saver starts now if the session has been idle long enough meanwhile.
static void inhibitorRemoved(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*, gpointer)
{
    GVariant* reply = call(kMonitorName, kMonitorPath, kMonitorInterface, "GetIdletime", nullptr, "(t)");
    if (!reply)
        return;
    guint64 idle = 0;
    g_variant_get(reply, "(t)", &idle);
    g_variant_unref(reply);
    if (idle >= idleTime)
        idleNoticed(true);
}

static void busClosed(GDBusConnection*, gboolean, GError*, gpointer)
{
    idleLost("lost the connection to the session bus");
}

static void mutterClose()
{
    if (!bus)
        return;
    if (watch) {
        GVariant* reply = call(kMonitorName, kMonitorPath, kMonitorInterface, "RemoveWatch", g_variant_new("(u)", watch), "()");
        if (reply)
            g_variant_unref(reply);
    }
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

// Subscribes before adding the watch: a watch whose time has already passed fires at once.
static bool mutterOpen(uint32_t milliseconds)
{
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return false;
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    idleTime = milliseconds;
    fired = g_dbus_connection_signal_subscribe(bus, nullptr, kMonitorInterface, "WatchFired", kMonitorPath, nullptr,
                                               G_DBUS_SIGNAL_FLAGS_NONE, watchFired, nullptr, nullptr);
    released = g_dbus_connection_signal_subscribe(bus, nullptr, kSessionInterface, "InhibitorRemoved", kSessionPath,
                                                  nullptr, G_DBUS_SIGNAL_FLAGS_NONE, inhibitorRemoved, nullptr, nullptr);
    GVariant* reply = call(kMonitorName, kMonitorPath, kMonitorInterface, "AddIdleWatch",
                           g_variant_new("(t)", static_cast<guint64>(milliseconds)), "(u)");
    if (!reply) {
        mutterClose();
        return false;
    }
    g_variant_get(reply, "(u)", &watch);
    g_variant_unref(reply);
    g_signal_connect(bus, "closed", G_CALLBACK(busClosed), nullptr);
    return true;
}

// Where there is no session manager (a bare compositor), nothing holds the session.
static bool mutterInhibited()
{
    GVariant* reply = call(kSessionName, kSessionPath, kSessionInterface, "IsInhibited", g_variant_new("(u)", kInhibitIdle), "(b)");
    if (!reply)
        return false;
    gboolean inhibited = FALSE;
    g_variant_get(reply, "(b)", &inhibited);
    g_variant_unref(reply);
    return inhibited;
}

const IdleSource mutterIdleSource = {"org.gnome.Mutter.IdleMonitor", mutterOpen, mutterInhibited, mutterClose};
