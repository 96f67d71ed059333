// Owns the reading of the desktop's blank time and the watch of its changes: GNOME's
// org.gnome.desktop.session idle-delay through GSettings (where the schema is installed), KDE's
// screen locker timeout in kscreenlockerrc, read as a file the user's own (a regular file, read
// with a bound) and watched in its folder. Which desktop it is, $XDG_CURRENT_DESKTOP says.
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/blank.h"

// GNOME's setting, and KDE's file and its keys.
static const char* const kGnomeSchema = "org.gnome.desktop.session";
static const char* const kGnomeKey = "idle-delay";
static const char* const kKdeFileName = "kscreenlockerrc";
static const char* const kKdeGroup = "Daemon";
constexpr int64_t kKdeDefaultMinutes = 5; // KDE's own timeout where the file says none
constexpr off_t kKdeMostBytes = 1 << 16;  // a larger file is not read

// The watch in progress.
static GSettings* gnome = nullptr;      // GNOME's settings, while watched
static GFileMonitor* kdeFile = nullptr; // KDE's file, while watched
static void (*onChange)() = nullptr;    // whom a change is told to

// Whether $XDG_CURRENT_DESKTOP, a list separated by colons, names desktop.
static bool currentDesktop(const char* desktop)
{
    const char* current = g_getenv("XDG_CURRENT_DESKTOP");
    if (!current)
        return false;
    gchar** names = g_strsplit(current, ":", -1);
    bool named = false;
    for (gchar** name = names; *name; name++)
        named = named || !g_ascii_strcasecmp(*name, desktop);
    g_strfreev(names);
    return named;
}

// GNOME's settings where its schema is installed; GSettings ends the program on an unknown one.
static GSettings* gnomeSettings()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kGnomeSchema, TRUE) : nullptr;
    if (!schema)
        return nullptr;
    const bool known = g_settings_schema_has_key(schema, kGnomeKey);
    g_settings_schema_unref(schema);
    return known ? g_settings_new(kGnomeSchema) : nullptr;
}

static gchar* kdePath()
{
    return g_build_filename(g_get_user_config_dir(), kKdeFileName, nullptr);
}

// The file's text, or nothing when it is not a regular file of a reasonable size.
static std::string readSmallFile(const char* path)
{
    std::string text;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return text;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kKdeMostBytes) {
        char chunk[4096];
        ssize_t got = 0;
        while ((got = read(fd, chunk, sizeof chunk)) > 0 && text.size() <= static_cast<size_t>(kKdeMostBytes))
            text.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return text;
}

int64_t kdeLockerSeconds(const std::string& text)
{
    GKeyFile* file = g_key_file_new();
    int64_t minutes = kKdeDefaultMinutes;
    bool automatic = true;
    if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        GError* failure = nullptr;
        const gboolean locks = g_key_file_get_boolean(file, kKdeGroup, "Autolock", &failure);
        if (!failure)
            automatic = locks;
        g_clear_error(&failure);
        const gint64 timeout = g_key_file_get_int64(file, kKdeGroup, "Timeout", &failure);
        if (!failure && timeout > 0 && timeout <= 24 * 60)
            minutes = timeout;
        g_clear_error(&failure);
    }
    g_key_file_free(file);
    return automatic ? minutes * 60 : 0;
}

bool desktopBlank(DesktopBlank& blank)
{
    if (currentDesktop("GNOME")) {
        GSettings* settings = gnome ? static_cast<GSettings*>(g_object_ref(gnome)) : gnomeSettings();
        if (!settings)
            return false;
        blank = {"GNOME", kGnomeKey, g_settings_get_uint(settings, kGnomeKey)};
        g_object_unref(settings);
        return true;
    }
    if (currentDesktop("KDE")) {
        gchar* path = kdePath();
        blank = {"KDE", "kscreenlockerrc Timeout", kdeLockerSeconds(readSmallFile(path))};
        g_free(path);
        return true;
    }
    return false;
}

static void gnomeChanged(GSettings*, const gchar*, gpointer)
{
    if (onChange)
        onChange();
}

static void kdeChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer)
{
    if (onChange && event != G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED)
        onChange();
}

bool desktopBlankWatch(void (*changed)())
{
    desktopBlankUnwatch();
    onChange = changed;
    if (currentDesktop("GNOME")) {
        gnome = gnomeSettings();
        if (gnome) {
            g_signal_connect(gnome, "changed::idle-delay", G_CALLBACK(gnomeChanged), nullptr);
            // GSettings tells of a change only to whoever has read the key.
            g_settings_get_uint(gnome, kGnomeKey);
        }
        return gnome != nullptr;
    }
    if (currentDesktop("KDE")) {
        gchar* path = kdePath();
        GFile* file = g_file_new_for_path(path);
        g_free(path);
        kdeFile = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
        g_object_unref(file);
        if (kdeFile)
            g_signal_connect(kdeFile, "changed", G_CALLBACK(kdeChanged), nullptr);
        return kdeFile != nullptr;
    }
    return false;
}

void desktopBlankUnwatch()
{
    if (gnome)
        g_object_unref(gnome);
    if (kdeFile)
        g_object_unref(kdeFile);
    gnome = nullptr;
    kdeFile = nullptr;
    onChange = nullptr;
}
