// Owns --install and --uninstall on Linux: the user's ~/.xscreensaver, the autostart entry and the
// system's defaults read for an edit, the edits planned whole before anything is written, then made
// together or not at all, each file replaced only while it is still the one read.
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

// One file's part of the command: the file, what was seen there, what it becomes (taken out, or the
// text), and what is said once it is done.
struct FileChange {
    std::string path;
    FileSeen seen;
    bool change = false;
    bool remove = false;
    std::string text;
    std::string said;
};

static std::string joined(const std::string& folder, const char* name)
{
    gchar* path = g_build_filename(folder.c_str(), name, nullptr);
    const std::string result = path;
    g_free(path);
    return result;
}

// The system's defaults, from the first place that has them; empty when none does.
static std::string systemDefaults(std::string& read)
{
    for (const char* path : kSystemDefaults) {
        FileSeen seen;
        std::string why;
        if (readTextFile(path, kProgramsFileMaxBytes, seen, why) == TextLoaded) {
            read = path;
            return seen.text;
        }
    }
    return "";
}

static std::string format(const char* text, const std::string& path)
{
    char line[1024];
    std::snprintf(line, sizeof line, text, path.c_str());
    return line;
}

// The autostart entry: written when adding (or found as it should be), taken out when not, but only
// one that --install wrote and nobody has changed since.
static bool planAutostart(bool adding, FileChange& change, std::string& why)
{
    change.path = joined(joined(configFolder(), kAutostartFolder), kAutostartFileName);
    const std::string& path = change.path;
    struct stat link;
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (adding)
            why = path + ": a link, not an entry " TALUVEX_PROGRAM " --install wrote; it is left as it is";
        else
            change.said =
                format("Left %s as it is: it is a link, not an entry " TALUVEX_PROGRAM " --install wrote.\n", path);
        return !adding;
    }
    std::string reason;
    const TextRead read = readTextFile(path.c_str(), kProgramsFileMaxBytes, change.seen, reason);
    if (read == TextRefused) {
        why = path + ": " + reason;
        return false;
    }
    // No entry there is as good as one of ours: --install may write it.
    const AutostartKind kind = read == TextLoaded ? autostartKind(change.seen.text) : AutostartOurs;
    const char* whose = kind == AutostartEdited ? "it has been changed since " TALUVEX_PROGRAM " --install wrote it"
                                                : TALUVEX_NAME " did not write it";
    if (!adding) {
        change.change = change.remove = read == TextLoaded && kind == AutostartOurs;
        if (change.remove)
            change.said = format("Took out %s: " TALUVEX_NAME " no longer starts at log-in.\n", path);
        else if (read == TextLoaded)
            change.said = format("Left %s as it is: ", path) + whose + ".\n";
        return true;
    }
    if (kind != AutostartOurs) {
        why = path + ": " + whose + ", so it is left as it is";
        return false;
    }
    // The watcher takes its time when it starts; what it would take now is said, and why.
    int64_t stored = 0;
    if (!keyFileIdleSeconds(keyFilePath().c_str(), stored, why))
        return false;
    DesktopBlank blank;
    const bool known = desktopBlank(blank);
    std::string chosen, warning;
    idleTimeChosen(stored, "the time stored (IdleSeconds; 0 in the settings window fits it to the desktop)",
                   known ? &blank : nullptr, chosen, warning);
    const std::string watcher = "\nThe watcher, " TALUVEX_PROGRAM " --idle auto, shows " TALUVEX_NAME " after " + chosen
                                + (warning.empty() ? "" : ".\nWarning: " + warning) + ".\n";
    change.text = autostartEntry();
    if (read == TextLoaded && change.seen.text == change.text) {
        change.said = format("%s starts " TALUVEX_NAME " at log-in already: nothing to add.", path) + watcher;
        return true;
    }
    change.change = true;
    change.said = format(read == TextLoaded ? "Replaced %s, an entry of an earlier " TALUVEX_PROGRAM
                                              " --install: from the next log-in it starts the watcher."
                                            : "Added %s: from the next log-in it starts the watcher.",
                         path)
                  + watcher + "(Run " TALUVEX_PROGRAM " --idle auto & to have it now.)\n";
    return true;
}

// xscreensaver's programs list; on a Wayland session a machine without xscreensaver is no fault.
static bool planPrograms(bool adding, bool wayland, FileChange& change, std::string& why)
{
    change.path = joined(g_get_home_dir(), kProgramsFileName);
    const std::string& path = change.path;
    std::string reason, systemPath;
    const TextRead read = readTextFile(path.c_str(), kProgramsFileMaxBytes, change.seen, reason);
    if (read == TextRefused) {
        why = path + ": " + reason;
        return false;
    }
    const bool missing = read == TextMissing;
    const std::string system = systemDefaults(systemPath);
    std::string file = change.seen.text;
    if (!adding) {
        if (missing) {
            change.said = format("There is no %s: " TALUVEX_NAME " is in no programs list of yours.\n", path);
            return true;
        }
        const ProgramsEdit edit = programsRemove(file, system, change.text, reason);
        if (edit == ProgramsRefused) {
            why = path + ": " + reason;
            return false;
        }
        change.change = edit == ProgramsChanged;
        if (!change.change) {
            change.said = format(TALUVEX_NAME " is not in the programs list of %s: nothing to take out.\n", path);
            return true;
        }
        // A file that holds just what --install started it with goes, and the system's list with it.
        std::string fresh;
        struct stat status;
        change.remove = !system.empty() && programsFileOfSystem(system, fresh, reason) && change.text == fresh
                        && lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
        change.said =
            format(change.remove ? "Took " TALUVEX_NAME " out: %s held only the system's list and it, so it is gone.\n"
                                 : "Took " TALUVEX_NAME " out of the programs list of %s.\n",
                   path);
        return true;
    }
    if (missing) {
        if (system.empty() && wayland) {
            change.said = "xscreensaver is not installed: no programs list to add " TALUVEX_NAME " to.\n";
            return true;
        }
        if (system.empty()) {
            why = path + ": there is none, and no system list to start it from in " + kSystemDefaults[0];
            return false;
        }
        if (!programsFileOfSystem(system, file, reason)) {
            why = path + ": " + systemPath + ": " + reason;
            return false;
        }
    }
    int place = 0;
    const ProgramsEdit edit = programsAdd(file, system, change.text, place, reason);
    if (edit == ProgramsRefused) {
        why = path + ": " + reason;
        return false;
    }
    char said[1024];
    if (edit == ProgramsUnchanged) {
        std::snprintf(said, sizeof said,
                      TALUVEX_NAME " is entry %d of the programs list of %s already: nothing to add.\n", place,
                      path.c_str());
    } else {
        std::snprintf(said, sizeof said,
                      "Added " TALUVEX_NAME " as entry %d of the programs list of %s%s.\n"
                      "xscreensaver-settings lists it; xscreensaver-command -select %d runs it now.\n",
                      place, path.c_str(), missing ? ", made from the system's list" : "", place);
    }
    change.change = edit == ProgramsChanged;
    change.said = said;
    return true;
}

static bool apply(const FileChange& change, bool& changed, std::string& why)
{
    changed = false;
    if (!change.change)
        return true;
    if (change.remove)
        return removeTextFile(change.path.c_str(), change.seen, changed, why);
    return replaceTextFile(change.path.c_str(), change.text, change.seen, changed, why);
}

// Gives back what a change applied replaced or took out, from what is there now.
static bool undo(const FileChange& change, std::string& why)
{
    FileSeen now;
    bool changed = false;
    if (!change.change || readTextFile(change.path.c_str(), kProgramsFileMaxBytes, now, why) == TextRefused)
        return !change.change;
    if (change.seen.there)
        return replaceTextFile(change.path.c_str(), change.seen.text, now, changed, why);
    return removeTextFile(change.path.c_str(), now, changed, why);
}

static int refuse(const std::string& why)
{
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s; nothing written\n", why.c_str());
    return 1;
}

// Adding, the entry's part goes first, so that a folder it cannot write stops the command before the
// list is edited; taking out, the list's goes first. When the second part cannot be made, the first is
// taken back. When another program writes either file meanwhile, both are planned again from what it wrote.
int installCommand(bool adding, FILE* out)
{
    const bool wayland = waylandSession(g_getenv("XDG_SESSION_TYPE"), g_getenv("WAYLAND_DISPLAY"));
    const bool entryStep = wayland || !adding;
    std::string why;
    for (int tries = 0; tries < kEditTries; tries++) {
        FileChange entry, list;
        if ((entryStep && !planAutostart(adding, entry, why)) || !planPrograms(adding, wayland, list, why))
            return refuse(why);
        const std::string folder = joined(configFolder(), kAutostartFolder);
        const bool folderThere = g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR);
        if (entry.change && adding && !folderThere && g_mkdir_with_parents(folder.c_str(), 0755) != 0)
            return refuse("cannot make the folder " + folder + ": " + g_strerror(errno));
        const FileChange& first = adding ? entry : list;
        const FileChange& second = adding ? list : entry;
        bool changed = false;
        bool done = apply(first, changed, why);
        if (done && !apply(second, changed, why)) {
            std::string undone;
            if (!undo(first, undone)) {
                std::fprintf(stderr, TALUVEX_PROGRAM ": %s; and %s could not be put back: %s\n", why.c_str(),
                             first.path.c_str(), undone.c_str());
                return 1;
            }
            done = false;
        }
        if (!done && adding && !folderThere)
            rmdir(folder.c_str());
        if (!done && changed) {
            // Another program writes: it is given a moment longer each time to finish.
            g_usleep(static_cast<gulong>(kEditPauseMicroseconds * (tries + 1)));
            continue;
        }
        if (!done)
            return refuse(why);
        std::fputs((entry.said + list.said).c_str(), out);
        return 0;
    }
    return refuse(why + ", each of " + std::to_string(kEditTries) + " times");
}
