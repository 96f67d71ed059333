// Frame files in the making on Windows: made with CREATE_NEW under a fresh name (so never through
// a link or over anything there), shared for deletion, and deleted by the console's Ctrl-C or
// Ctrl-Break handler, after which the default handling ends the program.
#include "tools/scratch.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

// The one file in the making, as the console handler's thread reads it, guarded by scratchLock.
static CRITICAL_SECTION scratchLock;
static bool scratchLockMade;       // scratchLock is initialised
static char scratchName[MAX_PATH]; // its path
static bool scratchActive;         // the file at scratchName is ours to delete
static unsigned scratchCounter;    // part of each new name

constexpr int kNameAttempts = 100; // names tried before giving up, each taken by someone else

static void lockScratch(bool lock)
{
    if (!scratchLockMade)
        return;
    if (lock)
        EnterCriticalSection(&scratchLock);
    else
        LeaveCriticalSection(&scratchLock);
}

// Runs on a thread of its own. The file stays open on the main thread: deleting it marks it, and
// the end of the program, which closes it, removes it. The lock is kept, so no rename follows.
static BOOL WINAPI removeOnControl(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        lockScratch(true);
        if (scratchActive)
            DeleteFileA(scratchName);
        scratchActive = false;
    }
    return FALSE;
}

void scratchRemoveOnInterrupt()
{
    InitializeCriticalSection(&scratchLock);
    scratchLockMade = true;
    SetConsoleCtrlHandler(removeOnControl, TRUE);
}

FILE* scratchCreate(const char* finalPath)
{
    for (int attempt = 0; attempt < kNameAttempts; attempt++) {
        char name[sizeof scratchName];
        const unsigned stamp =
            static_cast<unsigned>(GetTickCount()) ^ (static_cast<unsigned>(GetCurrentProcessId()) << 12);
        if (std::snprintf(name, sizeof name, "%s.%08x%04x.partial", finalPath, stamp, scratchCounter++ & 0xFFFFu)
            >= static_cast<int>(sizeof name))
            return nullptr;
        lockScratch(true);
        HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        const DWORD error = GetLastError();
        if (handle != INVALID_HANDLE_VALUE) {
            std::memcpy(scratchName, name, sizeof name);
            scratchActive = true;
        }
        lockScratch(false);
        if (handle != INVALID_HANDLE_VALUE) {
            const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
            FILE* file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
            if (!file) {
                if (descriptor >= 0)
                    _close(descriptor);
                else
                    CloseHandle(handle);
                scratchDiscard(nullptr);
            }
            return file;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return nullptr;
    }
    return nullptr;
}

static bool closeAndForget(FILE* file, const char* finalPath)
{
    const bool closed = !file || std::fclose(file) == 0;
    lockScratch(true);
    const bool renamed = closed && finalPath && MoveFileExA(scratchName, finalPath, MOVEFILE_REPLACE_EXISTING);
    if (!renamed && scratchActive)
        DeleteFileA(scratchName);
    scratchActive = false;
    lockScratch(false);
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
