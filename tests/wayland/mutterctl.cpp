// The Wayland tests' hands and eyes on mutter, through its services on the session bus, each of
// which lives only as long as the connection that asked for it:
//   mutterctl key [KEYSYM]  one press and release of a key through the remote desktop (default
//                           0x61, 'a'); status 0 once sent
//   mutterctl cast          a screen cast of the primary monitor: its PipeWire node on a line of
//                           its own once the stream is there, kept until SIGTERM
//   mutterctl virtual       a screen cast of a virtual monitor of its own, which its stream's reader
//                           sizes: the node as for cast; SIGTERM takes the monitor away again
//   mutterctl input         a remote desktop whose keyboard, pointer and touch screen are made by a
//                           first event of each (a Shift key, a move to 0,0, a touch there), kept
//                           until its input ends: "ready" on a line once they exist, then one
//                           command a line on its input and "done" on a line once mutter has each:
//                             key [KEYSYM] a press and release of the key (default A)
//                             move X,Y     the pointer to X,Y of the primary monitor, moved
//                                          there by the difference, as a mouse moves it
//                             touch X,Y    a touch down at X,Y and up again
//                             sleep MS     a pause of MS milliseconds
//                           Positions need a stream of the monitor: a screen cast of the remote
//                           desktop's own, which PipeWire must be there for.
#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static GDBusConnection* bus = nullptr;

// The remote desktop's service and its sessions' interface.
static const char* const kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
static const char* const kRemoteSession = "org.gnome.Mutter.RemoteDesktop.Session";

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
    GVariant* made = call(kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop, "CreateSession", nullptr);
    const char* session = nullptr;
    g_variant_get(made, "(&o)", &session);
    g_variant_unref(call(kRemoteDesktop, session, kRemoteSession, "Start", nullptr));
    g_usleep(200000);
    g_variant_unref(
        call(kRemoteDesktop, session, kRemoteSession, "NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, TRUE)));
    g_usleep(50000);
    g_variant_unref(
        call(kRemoteDesktop, session, kRemoteSession, "NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, FALSE)));
    g_variant_unref(call(kRemoteDesktop, session, kRemoteSession, "Stop", nullptr));
    g_variant_unref(made);
    return 0;
}

// The remote desktop session and the stream its absolute positions are on.
static const char* inputSession = nullptr;
static const char* inputStream = nullptr;

// A call on the remote desktop session of `input`.
static void notify(const char* method, GVariant* arguments)
{
    g_variant_unref(call(kRemoteDesktop, inputSession, kRemoteSession, method, arguments));
}

static void press(guint32 keysym)
{
    notify("NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, TRUE));
    notify("NotifyKeyboardKeysym", g_variant_new("(ub)", keysym, FALSE));
}

// The pointer is placed at 0,0 once, then moved by the difference, as a mouse moves it: mutter tells
// clients of such moves as the pointer's own, which an absolute position is not.
static double pointerX = 0, pointerY = 0;
static void place(double x, double y)
{
    notify("NotifyPointerMotionAbsolute", g_variant_new("(sdd)", inputStream, x, y));
    pointerX = x;
    pointerY = y;
}

static void move(double x, double y)
{
    notify("NotifyPointerMotionRelative", g_variant_new("(dd)", x - pointerX, y - pointerY));
    pointerX = x;
    pointerY = y;
}

static void touch(double x, double y)
{
    notify("NotifyTouchDown", g_variant_new("(sudd)", inputStream, 0u, x, y));
    notify("NotifyTouchUp", g_variant_new("(u)", 0u));
}

// Does one command line; false when it is none.
static bool run(const char* line)
{
    unsigned x = 0, y = 0, pause = 0;
    int keysym = 0;
    char rest = 0;
    if (!std::strcmp(line, "key"))
        press(0x61);
    else if (std::sscanf(line, "key %i %c", &keysym, &rest) == 1)
        press(static_cast<guint32>(keysym));
    else if (std::sscanf(line, "move %u,%u %c", &x, &y, &rest) == 2)
        move(x, y);
    else if (std::sscanf(line, "touch %u,%u %c", &x, &y, &rest) == 2)
        touch(x, y);
    else if (std::sscanf(line, "sleep %u %c", &pause, &rest) == 1)
        g_usleep(static_cast<gulong>(pause) * 1000);
    else
        return false;
    return true;
}

static int input()
{
    GVariant* made = call(kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop, "CreateSession", nullptr);
    g_variant_get(made, "(&o)", &inputSession);
    GVariant* id = call(kRemoteDesktop, inputSession, "org.freedesktop.DBus.Properties", "Get",
                        g_variant_new("(ss)", kRemoteSession, "SessionId"));
    GVariant* idValue = nullptr;
    g_variant_get(id, "(v)", &idValue);
    const char* const cast = "org.gnome.Mutter.ScreenCast";
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "remote-desktop-session-id", idValue);
    GVariant* castMade =
        call(cast, "/org/gnome/Mutter/ScreenCast", cast, "CreateSession", g_variant_new("(a{sv})", &options));
    const char* castSession = nullptr;
    g_variant_get(castMade, "(&o)", &castSession);
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    GVariant* recorded = call(cast, castSession, "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor",
                              g_variant_new("(sa{sv})", "", &options));
    g_variant_get(recorded, "(&o)", &inputStream);
    // The remote desktop's start starts its screen cast too.
    notify("Start", nullptr);
    press(0xffe1);
    place(0, 0);
    touch(0, 0);
    std::printf("ready\n");
    std::fflush(stdout);
    int status = 0;
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\n")] = 0;
        if (!run(line)) {
            std::fprintf(stderr, "mutterctl: not a command: %s\n", line);
            status = 2;
            break;
        }
        std::printf("done\n");
        std::fflush(stdout);
    }
    notify("Stop", nullptr);
    g_variant_unref(recorded);
    g_variant_unref(castMade);
    g_variant_unref(idValue);
    g_variant_unref(id);
    g_variant_unref(made);
    return status;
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
    else if (argc == 2 && !std::strcmp(argv[1], "input"))
        status = input();
    else
        std::fprintf(stderr, "usage: mutterctl key [KEYSYM] | cast | virtual | input\n");
    g_object_unref(bus);
    return status;
}
