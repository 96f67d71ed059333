// The Wayland tests' eyes on KWin, through its screenshot service on the session bus:
//   kwinctl shot FILE   the active screen as KWin composes it, without the cursor, into FILE as a
//                       binary PPM; status 0 once written
#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

// The screenshot's call, answered once the service has written the image.
static GVariant* reply = nullptr;
static GError* callError = nullptr;
static bool answered = false;

static void captured(GObject* bus, GAsyncResult* result, gpointer)
{
    reply = g_dbus_connection_call_with_unix_fd_list_finish(G_DBUS_CONNECTION(bus), nullptr, result, &callError);
    answered = true;
}

// Appends what FD holds now to DATA, without waiting; false once the writer has closed its end.
static bool readAvailable(int fd, std::vector<unsigned char>& data)
{
    unsigned char chunk[65536];
    ssize_t got = 0;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        data.insert(data.end(), chunk, chunk + got);
    return got != 0;
}

// An unsigned member of the answer's dictionary; 0 when it has none.
static guint32 member(GVariant* results, const char* key)
{
    guint32 value = 0;
    g_variant_lookup(results, key, "u", &value);
    return value;
}

static int shot(GDBusConnection* bus, const char* file)
{
    int ends[2];
    if (pipe(ends) != 0) {
        std::perror("kwinctl: pipe");
        return 1;
    }
    GUnixFDList* fds = g_unix_fd_list_new_from_array(&ends[1], 1); // takes the write end
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(FALSE));
    g_dbus_connection_call_with_unix_fd_list(bus, "org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                             "org.kde.KWin.ScreenShot2", "CaptureActiveScreen",
                                             g_variant_new("(a{sv}h)", &options, 0), G_VARIANT_TYPE("(a{sv})"),
                                             G_DBUS_CALL_FLAGS_NONE, 10000, fds, nullptr, captured, nullptr);
    g_object_unref(fds);
    // The image and the answer come in either order: the pipe is read while the answer is awaited,
    // then until it holds the whole image the answer describes.
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    std::vector<unsigned char> data;
    size_t wanted = 0;
    bool open = true;
    while (!answered || (reply && open && data.size() < wanted)) {
        open = readAvailable(ends[0], data) && open;
        g_main_context_iteration(nullptr, FALSE);
        if (answered && reply && !wanted) {
            GVariant* results = nullptr;
            g_variant_get(reply, "(@a{sv})", &results);
            wanted = static_cast<size_t>(member(results, "stride")) * member(results, "height");
            g_variant_unref(results);
        }
        pollfd ready = {open ? ends[0] : -1, POLLIN, 0};
        poll(&ready, 1, 10);
    }
    close(ends[0]);
    if (!reply) {
        std::fprintf(stderr, "kwinctl: CaptureActiveScreen: %s\n", callError->message);
        return 1;
    }
    GVariant* results = nullptr;
    g_variant_get(reply, "(@a{sv})", &results);
    const guint32 width = member(results, "width"), height = member(results, "height"),
                  stride = member(results, "stride"), format = member(results, "format");
    g_variant_unref(results);
    g_variant_unref(reply);
    // QImage's 32-bit formats (RGB32, ARGB32 and its premultiplied form), a pixel's bytes B, G, R, A in memory.
    if (format < 4 || format > 6 || stride < width * 4 || data.size() < static_cast<size_t>(stride) * height) {
        std::fprintf(stderr, "kwinctl: a screenshot of format %u, %ux%u, stride %u in %zu bytes\n", format, width,
                     height, stride, data.size());
        return 1;
    }
    FILE* out = std::fopen(file, "wb");
    if (!out) {
        std::perror(file);
        return 1;
    }
    std::fprintf(out, "P6\n%u %u\n255\n", width, height);
    std::vector<unsigned char> row(width * 3);
    for (guint32 y = 0; y < height; y++) {
        const unsigned char* pixel = &data[static_cast<size_t>(y) * stride];
        for (guint32 x = 0; x < width; x++, pixel += 4) {
            row[x * 3] = pixel[2];
            row[x * 3 + 1] = pixel[1];
            row[x * 3 + 2] = pixel[0];
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "shot")) {
        std::fprintf(stderr, "usage: kwinctl shot FILE\n");
        return 2;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "kwinctl: %s\n", error->message);
        return 1;
    }
    const int status = shot(bus, argv[2]);
    g_object_unref(bus);
    return status;
}
