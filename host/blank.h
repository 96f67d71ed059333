// The desktop's own time without input before it blanks or locks the screen, and the idle time of
// the watcher that fits it: the saver comes before the desktop's black, never after it.
#pragma once

#include <cstdint>
#include <string>

constexpr int64_t kIdleWithoutBlank = 600; // seconds the watcher waits where the desktop never blanks
constexpr int64_t kBlankLead = 120;        // seconds before a long blank time that the saver comes
constexpr int64_t kShortBlank = 240;       // below this blank time the saver comes halfway to it

// One desktop's blank: whose it is, the setting that says when, and after how long.
struct DesktopBlank {
    const char* desktop; // as the messages name it: "GNOME", "KDE"
    const char* setting; // the setting read: "idle-delay", "kscreenlockerrc Timeout"
    int64_t seconds;     // seconds without input before the blank; 0 where it never blanks
};

// The idle time that fits a blank after blankSeconds (0: never): kBlankLead before it, half of it
// below kShortBlank, kIdleWithoutBlank where there is none.
int64_t idleTimeBefore(int64_t blankSeconds);

// The watcher's idle time: given (a time of its own, on the command line or stored, which givenBy
// names; 0 for none) wins, else the one that fits blank (null where the desktop's is not known).
// why says which and why in words for a person; warning, for a time given that comes at or after
// the blank, says so, and is empty otherwise.
int64_t idleTimeChosen(int64_t given, const char* givenBy, const DesktopBlank* blank, std::string& why,
                       std::string& warning);

// This session's desktop's blank, as its settings say now: GNOME's idle-delay, KDE's screen locker
// timeout; false where the desktop is none of those or says nothing.
bool desktopBlank(DesktopBlank& blank);

// The blank time a kscreenlockerrc's text says, in seconds (0 for no automatic lock); KDE's own
// default of 5 minutes where it says nothing.
int64_t kdeLockerSeconds(const std::string& text);

// From now on, changed is called from the main loop whenever the desktop's blank time may have
// changed; false where nothing can be watched.
bool desktopBlankWatch(void (*changed)());
// Stops watching.
void desktopBlankUnwatch();
