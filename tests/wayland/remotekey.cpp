// The Wayland tests' key on mutter: one press and release of a key through mutter's remote desktop
// (a session lives only as long as the connection that made it, so one program makes it, starts it,
// sends the key and stops it). Usage: remotekey [KEYSYM] (default 0x61, 'a'); status 0 once sent.
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

static const char* const kName = "org.gnome.Mutter.RemoteDesktop";

static GVariant* call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
                      GVariant* arguments)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, kName, path, interface, method, arguments, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
        std::fprintf(stderr, "remotekey: %s: %s\n", method, error->message);
        std::exit(1);
    }
    return reply;
}

int main(int argc, char** argv)
{
    const guint32 keysym = argc > 1 ? static_cast<guint32>(std::strtoul(argv[1], nullptr, 0)) : 0x61;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "remotekey: %s\n", error->message);
        return 1;
    }
    GVariant* made = call(bus, "/org/gnome/Mutter/RemoteDesktop", kName, "CreateSession", nullptr);
    const char* session = nullptr;
    g_variant_get(made, "(&o)", &session);
    const char* const interface = "org.gnome.Mutter.RemoteDesktop.Session";
    g_variant_unref(call(bus, session, interface, "Start", nullptr));
    g_usleep(200000);
    g_variant_unref(call(bus, session, interface, "NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, TRUE)));
    g_usleep(50000);
    g_variant_unref(call(bus, session, interface, "NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, FALSE)));
    g_variant_unref(call(bus, session, interface, "Stop", nullptr));
    g_variant_unref(made);
    g_object_unref(bus);
    return 0;
}
