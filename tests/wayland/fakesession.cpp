// The Wayland tests' stand-in for GNOME's session manager on mutter's private bus: it owns
// org.gnome.SessionManager and says the session is held from idling (IsInhibited of the idle flag)
// until SIGUSR1, when the hold goes and it says so with InhibitorRemoved; or, silent, owns the name
// and never answers, saying "asked" on a line of its own for each question. SIGTERM ends it.
// Usage: fakesession [silent]
#include <gio/gio.h>
#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstring>

static const char* const kPath = "/org/gnome/SessionManager";
static const char* const kInterface = "org.gnome.SessionManager";
static const char kIntrospection[] =
    "<node><interface name='org.gnome.SessionManager'>"
    "<method name='IsInhibited'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>"
    "<signal name='InhibitorRemoved'><arg type='o'/></signal>"
    "</interface></node>";
constexpr guint32 kInhibitIdle = 8;

static bool held = true;                 // the idle hold is there
static bool silent = false;              // questions are taken and never answered
static GDBusConnection* owner = nullptr; // the bus, once the name is ours

static void methodCalled(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer)
{
    if (silent) {
        // The invocation is never returned, so the caller is left waiting rather than told the call failed.
        std::printf("asked\n");
        std::fflush(stdout);
        return;
    }
    guint32 flags = 0;
    g_variant_get(parameters, "(u)", &flags);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", held && (flags & kInhibitIdle) != 0));
}

static const GDBusInterfaceVTable kVTable = {methodCalled, nullptr, nullptr, {}};

static void busAcquired(GDBusConnection* bus, const char*, gpointer)
{
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    g_dbus_connection_register_object(bus, kPath, node->interfaces[0], &kVTable, nullptr, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    owner = bus;
}

static void nameLost(GDBusConnection*, const char*, gpointer loop)
{
    std::fprintf(stderr, "fakesession: cannot own %s\n", kInterface);
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

static gboolean release(gpointer)
{
    held = false;
    if (owner)
        g_dbus_connection_emit_signal(owner, nullptr, kPath, kInterface, "InhibitorRemoved",
                                      g_variant_new("(o)", "/org/gnome/SessionManager/Inhibitor1"), nullptr);
    return G_SOURCE_CONTINUE;
}

static gboolean quit(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

int main(int argc, char** argv)
{
    silent = argc == 2 && !std::strcmp(argv[1], "silent");
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name(G_BUS_TYPE_SESSION, kInterface, G_BUS_NAME_OWNER_FLAGS_NONE, busAcquired, nullptr, nameLost, loop,
                   nullptr);
    g_unix_signal_add(SIGUSR1, release, nullptr);
    g_unix_signal_add(SIGTERM, quit, loop);
    g_main_loop_run(loop);
    return 0;
}
