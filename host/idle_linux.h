// The idle watcher of the Linux saver (`taluvex --idle`): the sources of idle events it can take, each
// in a file of its own, and what a source tells the watcher. The watcher runs GLib's main loop; a
// source adds its own descriptors or bus subscriptions to it.
#pragma once

#include <cstdint>

#include "host/options.h"

// One way of learning that the session has been idle for a time.
struct IdleSource {
    const char* name;                     // what messages call it
    bool (*open)(uint32_t milliseconds);  // watches for that much time without input; false where the session does not offer it
    bool (*inhibited)();                  // the session is held from idling now by something the source does not account for itself
    void (*close)();                      // stops watching
};

extern const IdleSource extIdleSource;    // ext-idle-notify-v1, which honours the compositor's idle inhibitors
extern const IdleSource kdeIdleSource;    // org_kde_kwin_idle, held back by the inhibitors of sway and KDE
extern const IdleSource mutterIdleSource; // GNOME's org.gnome.Mutter.IdleMonitor over D-Bus, with its session manager's inhibitors

bool idleWaylandOpen();          // the watcher's own connection to the compositor, its seat and its idle globals; false when there is none
void idleWaylandClose();         // disconnects
void idleNoticed(bool idle);     // a source's word: idle for the time asked (true), or input again (false)
void idleLost(const char* what); // a source's word that it can watch no more: the watcher ends with status 1

int runIdleWatcher(const SaverOptions& options, int argc, const char* const* argv); // --idle: watches and shows the saver after each idle time until a stop signal; the exit status
