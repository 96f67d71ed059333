// Owns `taluvex --idle`: the watcher that sleeps in GLib's main loop until its idle source says the
// session has been idle for the time asked, then shows the saver in a child process (this program
// again, without --idle, on Wayland), and after the saver ends on input waits for the next idle
// time. The first source the session offers is taken: ext-idle-notify-v1, org_kde_kwin_idle, then
// GNOME's idle monitor. SIGTERM, SIGINT and SIGHUP end the saver shown, then the watcher, whatever
// the compositor or the session bus does, since every wait for either runs the main loop with a
// deadline; a watcher killed outright takes its saver with it. One watcher runs a session: a lock
// of the compositor's name in the runtime folder says whether one is.
#include "host/idle_linux.h"

#include <glib-unix.h>
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/blank.h"
#include "resources/product.h"
#include "settings/keyfile.h"

// The sources, in the order they are tried.
static const IdleSource* const kIdleSources[] = {&extIdleSource, &kdeIdleSource, &mutterIdleSource};
static const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP}; // the signals that end the watcher
constexpr guint kSaverGraceSeconds = 5; // how long a saver told to end may take before it is killed

// The watcher's state.
static GMainLoop* loop = nullptr;
static const IdleSource* source = nullptr; // the source in use
static std::vector<std::string> saverLine; // the saver's command line, the program first
static pid_t saver = 0;                    // the saver shown; 0 while none
static bool stopping = false;              // a stop signal came or the source was lost: no saver starts again
static bool killedSaver = false;           // the saver did not end in the grace time and was killed
static bool askingInhibited = false;       // the source is being asked whether the session is held
static int status = 0;                     // the watcher's exit status
static int sessionLock = -1;               // the lock that says this session has a watcher
static int64_t watchedSeconds = 0;         // the idle time watched for

static void startSaver()
{
    std::vector<char*> arguments;
    for (std::string& argument : saverLine)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    const pid_t watcher = getpid();
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, TALUVEX_PROGRAM ": cannot start the saver: %s\n", g_strerror(errno));
        return;
    }
    if (child == 0) {
        // Only what is safe after a fork: the saver ends with the watcher, and starts with no signal blocked.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != watcher)
            _exit(1);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv("/proc/self/exe", arguments.data());
        _exit(127);
    }
    saver = child;
}

static void saverEnded(GPid pid, gint waitStatus, gpointer)
{
    g_spawn_close_pid(pid);
    saver = 0;
    if (killedSaver)
        std::fprintf(stderr, TALUVEX_PROGRAM ": the saver did not end within %u s of SIGTERM and was killed\n",
                     kSaverGraceSeconds);
    else if (!stopping && !(WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0))
        std::fprintf(stderr, TALUVEX_PROGRAM ": the saver ended with %s %d; waiting for the next idle time\n",
                     WIFEXITED(waitStatus) ? "status" : "signal",
                     WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : WTERMSIG(waitStatus));
    if (stopping)
        g_main_loop_quit(loop);
}

static void watchSaver()
{
    if (saver)
        g_child_watch_add(saver, saverEnded, nullptr);
}

// A source's word of idle time or input. Its question may run the main loop, and so bring the same
// word again meanwhile.
static void sourceNoticed(bool idle)
{
    if (!idle || saver || stopping || askingInhibited)
        return;
    askingInhibited = true;
    const bool held = source->inhibited();
    askingInhibited = false;
    if (held || saver || stopping)
        return;
    startSaver();
    watchSaver();
}

static gboolean killSaver(gpointer)
{
    if (saver) {
        killedSaver = true;
        kill(saver, SIGKILL);
    }
    return G_SOURCE_REMOVE;
}

static gboolean waitedEnough(gpointer late)
{
    *static_cast<bool*>(late) = true;
    return G_SOURCE_REMOVE;
}

static bool waitForAnswer(const bool& answered)
{
    bool late = false;
    const guint deadline = g_timeout_add(kIdleAnswerTime, waitedEnough, &late);
    while (!answered && !late && !stopping)
        g_main_context_iteration(nullptr, TRUE);
    if (!late)
        g_source_remove(deadline);
    return answered;
}

static void sourceLost(const char* what);

// Where the sources' words go.
static const IdleWatcher kWatcher = {sourceNoticed, sourceLost, waitForAnswer};

// The time --idle auto watches for: the one stored, else the one that fits the desktop's blank.
static int64_t storedSeconds()
{
    int64_t stored = 0;
    std::string unread;
    return keyFileIdleSeconds(keyFilePath().c_str(), stored, unread) ? stored : 0;
}

static int64_t fittingSeconds()
{
    DesktopBlank blank;
    const bool known = desktopBlank(blank);
    std::string why, warning;
    return idleTimeChosen(storedSeconds(), "as stored", known ? &blank : nullptr, why, warning);
}

// The desktop's blank time changed: the source watches for the time that fits it from now on.
static void blankChanged()
{
    const int64_t seconds = fittingSeconds();
    if (stopping || seconds == watchedSeconds)
        return;
    watchedSeconds = seconds;
    source->close();
    if (!source->open(static_cast<uint32_t>(seconds * 1000), kWatcher))
        sourceLost("cannot watch the desktop's new idle time");
}

// Takes the session's lock: false, with the holder said, when another watcher has it. The lock
// goes with the watcher, however it ends.
static bool lockSession()
{
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    gchar* display = g_strdup(g_getenv("WAYLAND_DISPLAY") && *g_getenv("WAYLAND_DISPLAY") ? g_getenv("WAYLAND_DISPLAY")
                                                                                          : "wayland-0");
    g_strdelimit(display, "/", '_');
    gchar* name = g_strdup_printf("%s-idle-%s.lock", TALUVEX_PROGRAM, display);
    gchar* path = runtime && g_path_is_absolute(runtime)
                      ? g_build_filename(runtime, name, nullptr)
                      : g_strdup_printf("/tmp/%s-%u-%s", TALUVEX_PROGRAM, static_cast<unsigned>(getuid()), name);
    sessionLock = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool locked = sessionLock >= 0 && flock(sessionLock, LOCK_EX | LOCK_NB) == 0;
    if (!locked && sessionLock >= 0 && (errno == EWOULDBLOCK))
        std::fprintf(stderr, TALUVEX_PROGRAM ": a watcher is running in this session already (%s)\n", display);
    else if (!locked)
        std::fprintf(stderr, TALUVEX_PROGRAM ": cannot lock %s: %s\n", path, g_strerror(errno));
    g_free(path);
    g_free(name);
    g_free(display);
    return locked;
}

// Ends the saver shown, if any, then the loop once it has gone.
static void stop()
{
    if (stopping)
        return;
    stopping = true;
    if (!saver) {
        g_main_loop_quit(loop);
        return;
    }
    kill(saver, SIGTERM);
    g_timeout_add_seconds(kSaverGraceSeconds, killSaver, nullptr);
}

// A source's word that it can watch no more.
static void sourceLost(const char* what)
{
    std::fprintf(stderr, TALUVEX_PROGRAM ": %s\n", what);
    status = 1;
    stop();
}

static gboolean stopOnSignal(gpointer)
{
    stop();
    return G_SOURCE_CONTINUE;
}

int runIdleWatcher(const SaverOptions& options, int argc, const char* const* argv)
{
    saverLine = {argv[0], "--platform", "wayland"};
    for (const std::string& argument : argumentsWithoutIdle(argc, argv))
        saverLine.push_back(argument);
    if (!lockSession())
        return 1;
    loop = g_main_loop_new(nullptr, FALSE);
    for (int signal : kStopSignals)
        g_unix_signal_add(signal, stopOnSignal, nullptr);
    const char* why = "";
    if (!idleWaylandOpen(kWatcher, why)) {
        if (stopping)
            return status;
        const char* named = g_getenv("WAYLAND_DISPLAY");
        const char* x = g_getenv("DISPLAY");
        // On X the idle time is xscreensaver's.
        const bool onX = (!named || !*named) && x && *x;
        std::fprintf(stderr, TALUVEX_PROGRAM ": --idle shows the saver on Wayland: %s %s%s\n", why,
                     named && *named ? named : "wayland-0",
                     onX ? "; on X, xscreensaver's daemon shows it after idle: " TALUVEX_PROGRAM
                           " --install adds it to xscreensaver's list"
                         : "");
        return 1;
    }
    // A time of the command line's own is kept; auto's follows the desktop's while nothing is stored.
    std::string unread;
    int64_t stored = 0;
    if (options.idleSeconds == kIdleFitsDesktop && !keyFileIdleSeconds(keyFilePath().c_str(), stored, unread))
        std::fprintf(stderr, TALUVEX_PROGRAM ": %s; the time that fits the desktop instead\n", unread.c_str());
    watchedSeconds = options.idleSeconds > 0 ? options.idleSeconds : fittingSeconds();
    const uint32_t milliseconds = static_cast<uint32_t>(watchedSeconds * 1000);
    for (const IdleSource* candidate : kIdleSources) {
        if (!source && !stopping && candidate->open(milliseconds, kWatcher))
            source = candidate;
    }
    if (stopping && !source) {
        idleWaylandClose();
        return status;
    }
    if (!source) {
        std::string sources;
        for (const IdleSource* candidate : kIdleSources)
            sources += std::string(sources.empty() ? "" : ", ") + candidate->name;
        std::fprintf(stderr, TALUVEX_PROGRAM ": this session offers no idle time to watch: none of %s\n",
                     sources.c_str());
        idleWaylandClose();
        return 1;
    }
    if (options.idleSeconds == kIdleFitsDesktop && storedSeconds() == 0)
        desktopBlankWatch(blankChanged);
    // A stop that came before the loop runs has nothing to quit.
    if (!stopping)
        g_main_loop_run(loop);
    desktopBlankUnwatch();
    source->close();
    idleWaylandClose();
    g_main_loop_unref(loop);
    return status;
}
