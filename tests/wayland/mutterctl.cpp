// The Wayland tests' hands and eyes on mutter, through its services on the session bus, each of
// which lives only as long as the connection that asked for it:
//   mutterctl key [KEYSYM]  one press and release of a key through the remote desktop (default
//                           0x61, 'a'); status 0 once sent
//   mutterctl cast          a screen cast of the primary monitor: its PipeWire node on a line of
//                           its own once the stream is there, kept until SIGTERM
//   mutterctl virtual       a screen cast of a virtual monitor of its own, which its stream's reader
//                           sizes: the node as for cast; SIGTERM takes the monitor away again
#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static GDBusConnection* bus = nullptr;

// A method of one of mutter's services; a failed call ends the program with status 1.
static GVariant* call(const char* name, const char* path, const char* interface, const char* method,
                      GVariant* arguments)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, name, path, interface, method, arguments, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
        std::fprintf(stderr, "mutterctl: %s: %s\n", method, error->message);
        std::exit(1);
    }
    return reply;
}

static int key(guint32 keysym)
{
    const char* const name = "org.gnome.Mutter.RemoteDesktop";
    const char* const interface = "org.gnome.Mutter.RemoteDesktop.Session";
    GVariant* made = call(name, "/org/gnome/Mutter/RemoteDesktop", name, "CreateSession", nullptr);
    const char* session = nullptr;
    g_variant_get(made, "(&o)", &session);
    g_variant_unref(call(name, session, interface, "Start", nullptr));
    g_usleep(200000);
    g_variant_unref(call(name, session, interface, "NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, TRUE)));
    g_usleep(50000);
    g_variant_unref(call(name, session, interface, "NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, FALSE)));
    g_variant_unref(call(name, session, interface, "Stop", nullptr));
    g_variant_unref(made);
    return 0;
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

// A screen cast session of the primary monitor, or of a virtual monitor of its own, its stream's node
// printed once it is there; runs until SIGTERM, and the session, monitor and all, ends with it.
static int cast(bool virtualMonitor)
{
    const char* const name = "org.gnome.Mutter.ScreenCast";
    const char* const interface = "org.gnome.Mutter.ScreenCast.Session";
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    GVariant* made = call(name, "/org/gnome/Mutter/ScreenCast", name, "CreateSession", g_variant_new("(a{sv})", &none));
    const char* session = nullptr;
    g_variant_get(made, "(&o)", &session);
    // The empty connector is the primary monitor.
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
    GVariant* recorded = virtualMonitor
                             ? call(name, session, interface, "RecordVirtual", g_variant_new("(a{sv})", &none))
                             : call(name, session, interface, "RecordMonitor", g_variant_new("(sa{sv})", "", &none));
    const char* stream = nullptr;
    g_variant_get(recorded, "(&o)", &stream);
    g_dbus_connection_signal_subscribe(bus, nullptr, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded",
                                       stream, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, streamAdded, nullptr, nullptr);
    g_variant_unref(call(name, session, interface, "Start", nullptr));
    g_unix_signal_add(SIGTERM, quit, loop);
    g_main_loop_run(loop);
    g_variant_unref(recorded);
    g_variant_unref(made);
    g_main_loop_unref(loop);
    return 0;
}

int main(int argc, char** argv)
{
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "mutterctl: %s\n", error->message);
        return 1;
    }
    int status = 2;
    if (argc >= 2 && !std::strcmp(argv[1], "key"))
        status = key(argc > 2 ? static_cast<guint32>(std::strtoul(argv[2], nullptr, 0)) : 0x61);
    else if (argc == 2 && (!std::strcmp(argv[1], "cast") || !std::strcmp(argv[1], "virtual")))
        status = cast(!std::strcmp(argv[1], "virtual"));
    else
        std::fprintf(stderr, "usage: mutterctl key [KEYSYM] | cast | virtual\n");
    g_object_unref(bus);
    return status;
}
