// The idle watcher of the Linux saver (`taluvex --idle`): the sources of idle events it can take, each
// in a file of its own, and what a source tells the watcher. The watcher runs GLib's main loop; a
// source adds its own descriptors or bus subscriptions to it.
#pragma once

#include <cstdint>

#include "host/options.h"

// What the watcher gives each source as it opens it: where the source's words go, and the wait it
// may make for an answer.
struct IdleWatcher {
    // Idle for the time asked (true), or input again (false).
    void (*noticed)(bool idle);
    // The source can watch no more: the watcher ends with status 1.
    void (*lost)(const char* what);
    // Runs the main loop until answered is set, a stop signal comes or kIdleAnswerTime passes;
    // whether answered was set. What asked must then forget the answer it waited for.
    bool (*waitFor)(const bool& answered);
};

// One way of learning that the session has been idle for a time.
struct IdleSource {
    const char* name; // what messages call it
    // Watches for that much time without input, telling watcher; false where the session does not
    // offer it.
    bool (*open)(uint32_t milliseconds, const IdleWatcher& watcher);
    // The session is held from idling now by something the source does not account for itself; an
    // answer that does not come in time counts as not held.
    bool (*inhibited)();
    void (*close)(); // stops watching
};

// ext-idle-notify-v1, which honours the compositor's idle inhibitors.
extern const IdleSource extIdleSource;
// org_kde_kwin_idle, held back by the inhibitors of sway and KDE.
extern const IdleSource kdeIdleSource;
// GNOME's org.gnome.Mutter.IdleMonitor over D-Bus, with its session manager's inhibitors.
extern const IdleSource mutterIdleSource;

// Milliseconds the watcher waits at most for the compositor or a service on the session bus.
constexpr int kIdleAnswerTime = 1500;

// The watcher's own connection to the compositor, its seat and its idle globals, telling watcher
// of its loss; false when there is none, it does not answer in time, or a stop signal came first,
// with why as the message's words.
bool idleWaylandOpen(const IdleWatcher& watcher, const char*& why);
// Disconnects.
void idleWaylandClose();

// --idle: watches and shows the saver after each idle time until a stop signal; the exit status.
int runIdleWatcher(const SaverOptions& options, int argc, const char* const* argv);
