// The Wayland tests' view of mutter's screen: a screen cast of its primary monitor through mutter's
// ScreenCast service, whose PipeWire node it prints on a line of its own once the stream is there,
// then keeps until SIGTERM (a cast lives only as long as the connection that made it).
// Usage: screencast
#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

static const char* const kName = "org.gnome.Mutter.ScreenCast";

static GVariant* call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
                      GVariant* arguments)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kName, path, interface, method, arguments, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
        std::fprintf(stderr, "screencast: %s: %s\n", method, error->message);
        std::exit(1);
    }
    return reply;
}

static void streamAdded(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                        gpointer)
{
    guint32 node = 0;
    g_variant_get(parameters, "(u)", &node);
    std::printf("%u\n", node);
    std::fflush(stdout);
}

static gboolean quit(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

int main()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "screencast: %s\n", error->message);
        return 1;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    GVariant* made = call(bus, "/org/gnome/Mutter/ScreenCast", kName, "CreateSession", g_variant_new("(a{sv})", &none));
    const char* session = nullptr;
    g_variant_get(made, "(&o)", &session);
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    GVariant* recorded = call(bus, session, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                              g_variant_new("(sa{sv})", "", &none));
    const char* stream = nullptr;
    g_variant_get(recorded, "(&o)", &stream);
    g_dbus_connection_signal_subscribe(bus, nullptr, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded", stream,
                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, streamAdded, nullptr, nullptr);
    g_variant_unref(call(bus, session, "org.gnome.Mutter.ScreenCast.Session", "Start", nullptr));
    g_unix_signal_add(SIGTERM, quit, loop);
    g_main_loop_run(loop);
    g_variant_unref(recorded);
    g_variant_unref(made);
    g_object_unref(bus);
    return 0;
}
