// Owns --install and --uninstall on Linux: the user's ~/.xscreensaver and the system's defaults
// read through GLib, the file replaced at once, or removed when it held no more than the system's
// list that --install started it from.
#include "host/blank.h"
#include "host/install.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "settings/keyfile.h"

// Where xscreensaver's own defaults are, Debian's first; the first that is there is read.
static const char* const kSystemDefaults[] = {"/etc/X11/app-defaults/XScreenSaver",
                                              "/usr/share/X11/app-defaults/XScreenSaver"};

// Reads a file of at most kProgramsFileMaxBytes; false with why, and missing set, when it cannot.
static bool readText(const char* path, std::string& text, bool& missing, std::string& error)
{
    gchar* contents = nullptr;
    gsize length = 0;
    GError* failure = nullptr;
    missing = false;
    if (!g_file_get_contents(path, &contents, &length, &failure)) {
        missing = g_error_matches(failure, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        error = std::string(path) + ": " + failure->message;
        g_error_free(failure);
        return false;
    }
    const bool small = length <= static_cast<gsize>(kProgramsFileMaxBytes);
    if (small)
        text.assign(contents, length);
    else
        error = std::string(path) + ": larger than " + std::to_string(kProgramsFileMaxBytes) + " bytes";
    g_free(contents);
    return small;
}

// The system's defaults, from the first place that has them; empty when none does.
static std::string systemDefaults(std::string& read)
{
    for (const char* path : kSystemDefaults) {
        std::string text, error;
        bool missing = false;
        if (readText(path, text, missing, error)) {
            read = path;
            return text;
        }
    }
    return "";
}

static int refuse(const std::string& path, const std::string& why)
{
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s: %s; nothing written\n", path.c_str(), why.c_str());
    return 1;
}

// The autostart entry: written (or found as it should be) when adding, removed when there when not.
static int autostartCommand(bool adding, FILE* out)
{
    gchar* folder = g_build_filename(g_get_user_config_dir(), kAutostartFolder, nullptr);
    gchar* joined = g_build_filename(folder, kAutostartFileName, nullptr);
    const std::string path = joined;
    g_free(joined);
    int status = 0;
    std::string file, error;
    bool missing = false;
    const bool read = readText(path.c_str(), file, missing, error);
    if (!adding) {
        if (!missing && unlink(path.c_str()) != 0)
            status = refuse(path, g_strerror(errno));
        else if (!missing)
            std::fprintf(out, "Took out %s: " TALUVEX_NAME " no longer starts at log-in.\n", path.c_str());
        g_free(folder);
        return status;
    }
    const int64_t stored = keyFileIdleSeconds(keyFilePath().c_str());
    const int64_t seconds = stored > 0 ? stored : kIdleWithoutBlank;
    const std::string entry = autostartEntry(seconds);
    if (read && file == entry) {
        std::fprintf(out, "%s starts " TALUVEX_NAME " at log-in already: nothing to add.\n", path.c_str());
    } else if (g_mkdir_with_parents(folder, 0755) != 0) {
        status = refuse(folder, g_strerror(errno));
    } else if (!replaceTextFile(path.c_str(), entry, error)) {
        status = refuse(path, error);
    } else {
        std::fprintf(out,
                     "Added %s: from the next log-in, " TALUVEX_PROGRAM " --idle %lld shows " TALUVEX_NAME
                     " after %lld seconds without input\n(run that command to have it now).\n",
                     path.c_str(), static_cast<long long>(seconds), static_cast<long long>(seconds));
    }
    g_free(folder);
    return status;
}

// xscreensaver's programs list; on a Wayland session a machine without xscreensaver is no fault.
static int programsCommand(bool adding, FILE* out, bool wayland)
{
    gchar* joined = g_build_filename(g_get_home_dir(), kProgramsFileName, nullptr);
    const std::string path = joined;
    g_free(joined);
    std::string file, error, systemPath;
    bool missing = false;
    if (!readText(path.c_str(), file, missing, error) && !missing) {
        std::fprintf(stderr, TALUVEX_PROGRAM ": %s; nothing written\n", error.c_str());
        return 1;
    }
    const std::string system = systemDefaults(systemPath);
    std::string result;
    if (!adding) {
        if (missing) {
            std::fprintf(out, "There is no %s: " TALUVEX_NAME " is in no programs list of yours.\n", path.c_str());
            return 0;
        }
        const ProgramsEdit edit = programsRemove(file, result, error);
        if (edit == ProgramsRefused)
            return refuse(path, error);
        if (edit == ProgramsUnchanged) {
            std::fprintf(out, TALUVEX_NAME " is not in the programs list of %s: nothing to take out.\n", path.c_str());
            return 0;
        }
        // A file that holds just what --install started it with goes, and the system's list with it.
        std::string fresh;
        struct stat status;
        if (!system.empty() && programsFileOfSystem(system, fresh, error) && result == fresh
            && lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            if (unlink(path.c_str()) != 0)
                return refuse(path, g_strerror(errno));
            std::fprintf(out, "Took " TALUVEX_NAME " out: %s held only the system's list and it, so it is gone.\n",
                         path.c_str());
            return 0;
        }
        if (!replaceTextFile(path.c_str(), result, error))
            return refuse(path, error);
        std::fprintf(out, "Took " TALUVEX_NAME " out of the programs list of %s.\n", path.c_str());
        return 0;
    }
    if (missing) {
        if (system.empty() && wayland) {
            std::fprintf(out, "xscreensaver is not installed: no programs list to add " TALUVEX_NAME " to.\n");
            return 0;
        }
        if (system.empty())
            return refuse(path,
                          "there is none, and no system list to start it from in " + std::string(kSystemDefaults[0]));
        if (!programsFileOfSystem(system, file, error))
            return refuse(path, systemPath + ": " + error);
    }
    int place = 0;
    const ProgramsEdit edit = programsAdd(file, system, result, place, error);
    if (edit == ProgramsRefused)
        return refuse(path, error);
    if (edit == ProgramsUnchanged) {
        std::fprintf(out, TALUVEX_NAME " is entry %d of the programs list of %s already: nothing to add.\n", place,
                     path.c_str());
        return 0;
    }
    if (!replaceTextFile(path.c_str(), result, error))
        return refuse(path, error);
    std::fprintf(out,
                 "Added " TALUVEX_NAME " as entry %d of the programs list of %s%s.\n"
                 "xscreensaver-settings lists it; xscreensaver-command -select %d runs it now.\n",
                 place, path.c_str(), missing ? ", made from the system's list" : "", place);
    return 0;
}

int installCommand(bool adding, FILE* out)
{
    const bool wayland = waylandSession(g_getenv("XDG_SESSION_TYPE"), g_getenv("WAYLAND_DISPLAY"));
    const int started = wayland || !adding ? autostartCommand(adding, out) : 0;
    const int listed = programsCommand(adding, out, wayland);
    return started ? started : listed;
}
