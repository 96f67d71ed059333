// Frame files in the making on POSIX systems: made with O_EXCL and O_NOFOLLOW under a fresh name,
// and unlinked by the handler of every signal that would end the program, which then ends it by
// that signal; a write beyond the file-size limit fails as any write that cannot be done.
#include "tools/scratch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <initializer_list>

// The one file in the making, as the signal handler reads it; signals are blocked while it changes.
static char scratchName[4096];              // its path
static volatile sig_atomic_t scratchActive; // 1 while the file at scratchName is ours to remove
static unsigned scratchCounter;             // part of each new name

constexpr int kNameAttempts = 100; // names tried before giving up, each taken by someone else

// The signals that end a program by default and can be caught, less the faults (SIGSEGV and the
// like), whose handler could not go on; the real-time signals end it too.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM, SIGUSR1,
                                  SIGUSR2, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGPWR,  SIGSTKFLT};

static void endingSignals(sigset_t& signals)
{
    sigemptyset(&signals);
    for (int signal : kEndingSignals)
        sigaddset(&signals, signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; signal++)
        sigaddset(&signals, signal);
}

static void blockInterrupts(bool block, sigset_t& saved)
{
    sigset_t interrupts;
    endingSignals(interrupts);
    if (block)
        sigprocmask(SIG_BLOCK, &interrupts, &saved);
    else
        sigprocmask(SIG_SETMASK, &saved, nullptr);
}

static void removeAndEnd(int signal)
{
    if (scratchActive)
        unlink(scratchName);
    scratchActive = 0;
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void scratchRemoveOnInterrupt()
{
    struct sigaction action = {};
    action.sa_handler = removeAndEnd;
    endingSignals(action.sa_mask);
    // A signal the caller set to be ignored (a background job's SIGINT) stays ignored.
    for (int signal = 1; signal < NSIG; signal++) {
        struct sigaction before = {};
        if (sigismember(&action.sa_mask, signal) == 1 && sigaction(signal, nullptr, &before) == 0
            && before.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}

FILE* scratchCreate(const char* finalPath)
{
    sigset_t saved;
    for (int attempt = 0; attempt < kNameAttempts; attempt++) {
        const unsigned stamp = static_cast<unsigned>(std::time(nullptr)) ^ (static_cast<unsigned>(getpid()) << 12);
        char name[sizeof scratchName];
        if (std::snprintf(name, sizeof name, "%s.%08x%04x.partial", finalPath, stamp, scratchCounter++ & 0xFFFFu)
            >= static_cast<int>(sizeof name))
            return nullptr;
        blockInterrupts(true, saved);
        const int descriptor = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            std::memcpy(scratchName, name, sizeof name);
            scratchActive = 1;
        }
        const int error = errno;
        blockInterrupts(false, saved);
        if (descriptor >= 0) {
            FILE* file = fdopen(descriptor, "wb");
            if (!file) {
                close(descriptor);
                scratchDiscard(nullptr);
            }
            return file;
        }
        if (error != EEXIST)
            return nullptr;
    }
    return nullptr;
}

static bool closeAndForget(FILE* file, const char* finalPath)
{
    const bool closed = !file || std::fclose(file) == 0;
    sigset_t saved;
    blockInterrupts(true, saved);
    const bool renamed = closed && finalPath && rename(scratchName, finalPath) == 0;
    if (!renamed)
        unlink(scratchName);
    scratchActive = 0;
    blockInterrupts(false, saved);
    return renamed;
}

bool scratchCommit(FILE* file, const char* finalPath)
{
    return closeAndForget(file, finalPath);
}

void scratchDiscard(FILE* file)
{
    closeAndForget(file, nullptr);
}
