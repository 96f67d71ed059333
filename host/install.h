// Putting the saver in the user's list of xscreensaver programs and taking it out again, as
// `taluvex --install` and `--uninstall` do. The list is the programs resource of ~/.xscreensaver (the
// system's defaults hold it while the user has no file): entries separated by \n escapes, one to a
// continued line as xscreensaver writes them. An edit changes only the list's own lines; every other
// byte of the file is kept, and --uninstall gives back what --install was given. On a Wayland session,
// where xscreensaver cannot start the saver, --install also writes a desktop entry of the user's
// autostart folder that starts the idle watcher at log-in, marked as its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/product.h"

constexpr const char* kProgramsFileName = ".xscreensaver";             // the user's file, in the home folder
constexpr const char* kProgramsEntry = TALUVEX_PROGRAM " --root";      // the command of the entry added
constexpr int kProgramsFileMaxBytes = 1 << 20;                         // a larger file is left alone
constexpr const char* kAutostartFolder = "autostart";                  // below the user's configuration folder
constexpr const char* kAutostartFileName = TALUVEX_PROGRAM ".desktop"; // the entry in it
// The line that marks an autostart entry as one --install wrote, which --uninstall may take out.
constexpr const char* kAutostartMark = "X-" TALUVEX_NAME "-Written-By=" TALUVEX_PROGRAM " --install";

// What an edit of the user's file came to.
enum ProgramsEdit {
    ProgramsChanged,   // the text was edited
    ProgramsUnchanged, // nothing to do: the entry was there already, or there was none to take out
    ProgramsRefused,   // the text is not one this edit can be sure of; error says why
};

// What an autostart entry found at the path is.
enum AutostartKind {
    AutostartOurs,     // just as --install writes it (or wrote it before the mark), for some idle time
    AutostartEdited,   // it bears the mark of --install but has been changed since
    AutostartStranger, // it does not bear the mark: the user's own, or another program's
};

// The commands of the list in text, in order (no list: none); false when it cannot be read.
bool programsCommands(const std::string& text, std::vector<std::string>& commands, std::string& error);
// The file a user without one starts from: a header and the list of the system's defaults.
bool programsFileOfSystem(const std::string& system, std::string& file, std::string& error);
// The saver's entry after the list's last one (a file without a list gets the system's first, after a
// line saying so); place is its number in the list, from 1. A result larger than kProgramsFileMaxBytes is refused.
ProgramsEdit programsAdd(const std::string& file, const std::string& system, std::string& result, int& place,
                         std::string& error);
// Every entry that runs the saver taken out, the lines install added going as they came; the system's
// list install added to a file without one goes too, while it is still the system's list as it is.
ProgramsEdit programsRemove(const std::string& file, const std::string& system, std::string& result,
                            std::string& error);
// The desktop entry, with the mark, that runs the idle watcher at log-in with the time that fits the
// desktop (--idle auto).
std::string autostartEntry();
AutostartKind autostartKind(const std::string& entry); // whether the entry is one --install wrote, and as it wrote it
// The session is Wayland's: $XDG_SESSION_TYPE is wayland, or $WAYLAND_DISPLAY names a compositor.
bool waylandSession(const char* sessionType, const char* waylandDisplay);
// --install (adding) or --uninstall on the user's file, saying what it did; the exit status
// (platform).
int installCommand(bool adding, FILE* out);
