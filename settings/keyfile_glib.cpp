// The settings key file through GLib's GKeyFile: one group named after the product, one key per
// stored setting, named as the table names it, and one for the pixel size.
#include "settings/keyfile.h"

#include <glib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>

#include "resources/spell.h"
#include "settings/pixelsize.h"

constexpr int kMaxLinkHops = 40;          // symbolic links followed before a save gives up, as the kernel does
constexpr int kLockWaitSeconds = 10;      // how long a save waits for another save of the same folder
constexpr long kLockPollNanos = 10000000; // between two tries of the lock

// The save lock: the folder of the file a save replaces, held from lockKeyFile until the save ends.
static int saveLock = -1;

std::string configFolder()
{
    const char* set = g_getenv("XDG_CONFIG_HOME");
    if (set && g_path_is_absolute(set))
        return set;
    gchar* folder = g_build_filename(g_get_home_dir(), ".config", nullptr);
    std::string result = folder;
    g_free(folder);
    return result;
}

std::string keyFilePath()
{
    gchar* path = g_build_filename(configFolder().c_str(), kKeyFileFolder, kKeyFileName, nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

// A stored value is a whole decimal number in the 16-bit range, blanks around it allowed.
static bool parseStoredNumber(const char* text, int32_t& number, bool& outOfRange)
{
    outOfRange = false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    if (errno == ERANGE || parsed < INT16_MIN || parsed > INT16_MAX) {
        outOfRange = true;
        return false;
    }
    number = static_cast<int32_t>(parsed);
    return true;
}

// One warning line, when there is somewhere to write it; counted either way.
static void warn(FILE* warnings, int& warned, const char* format, ...)
{
    warned++;
    if (!warnings)
        return;
    std::fputs(TALUVEX_PROGRAM ": ", warnings);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(warnings, format, arguments);
    va_end(arguments);
    std::fputs("\n", warnings);
}

// Why a file is not read, and a save that would make one is refused.
static std::string largerThan(int64_t maxBytes)
{
    return "larger than " + std::to_string(maxBytes) + " bytes";
}

static int64_t nanoseconds(const struct timespec& time)
{
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Reads what is left of an open file, up to limit bytes; false with errno set when a read fails.
static bool readUpTo(int descriptor, size_t limit, std::string& text)
{
    text.resize(limit);
    size_t filled = 0;
    ssize_t got = 0;
    while (filled < text.size() && (got = ::read(descriptor, &text[filled], text.size() - filled)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        filled += static_cast<size_t>(got);
    }
    text.resize(filled);
    return got >= 0;
}

TextRead readTextFile(const char* path, int64_t maxBytes, FileSeen& seen, std::string& why)
{
    seen = FileSeen();
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        if (errno == ENOENT)
            return TextMissing;
        why = std::string("cannot be read: ") + g_strerror(errno);
        return TextRefused;
    }
    struct stat status;
    bool read = false;
    if (fstat(descriptor, &status) != 0) {
        why = std::string("cannot be read: ") + g_strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        why = "not a regular file";
    } else if (status.st_size > maxBytes) {
        why = largerThan(maxBytes) + ", not read";
    } else if (!readUpTo(descriptor, static_cast<size_t>(maxBytes) + 1, seen.text)) {
        // One byte beyond the limit is asked for, so a file that grew since is still refused.
        why = std::string("cannot be read: ") + g_strerror(errno);
    } else if (seen.text.size() > static_cast<size_t>(maxBytes)) {
        why = largerThan(maxBytes) + ", not read";
    } else {
        read = true;
        seen.there = true;
        seen.device = status.st_dev;
        seen.inode = status.st_ino;
        seen.size = status.st_size;
        seen.modified = nanoseconds(status.st_mtim);
    }
    close(descriptor);
    if (!read)
        seen = FileSeen();
    return read ? TextLoaded : TextRefused;
}

// What became of reading the file: none there (no warning), loaded, or there but not loaded.
enum KeyFileRead {
    KeyFileMissing,
    KeyFileLoaded,
    KeyFileUnloadable
};

// Reads the file into a new GKeyFile; why says what kept an existing file from loading.
static KeyFileRead readKeyFile(const char* path, GKeyFile*& file, FileSeen& seen, std::string& why)
{
    file = nullptr;
    const TextRead read = readTextFile(path, kKeyFileMaxBytes, seen, why);
    if (read != TextLoaded)
        return read == TextMissing ? KeyFileMissing : KeyFileUnloadable;
    file = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_data(file, seen.text.data(), seen.text.size(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
        why = error->message;
        g_error_free(error);
        g_key_file_free(file);
        file = nullptr;
        return KeyFileUnloadable;
    }
    return KeyFileLoaded;
}

int loadKeyFile(const char* path, SaverSettings& settings, FILE* warnings, int32_t* pixelSize)
{
    int warned = 0;
    GKeyFile* file = nullptr;
    FileSeen seen;
    std::string why;
    if (readKeyFile(path, file, seen, why) == KeyFileUnloadable)
        warn(warnings, warned, "%s: %s; using the defaults", path, why.c_str());
    if (!file)
        return warned;
    for (const SettingField& field : kSettingFields) {
        gchar* text = g_key_file_get_value(file, TALUVEX_NAME, field.name, nullptr);
        if (!text)
            continue;
        int32_t number = 0;
        bool outOfRange = false;
        if (parseStoredNumber(text, number, outOfRange)) {
            setSettingNumber(settings, field, number);
        } else {
            warn(warnings, warned, "%s: %s: '%s' is %s; keeping the default", path, field.name, text,
                 outOfRange ? "outside -32768..32767" : "not a whole number");
        }
        g_free(text);
    }
    gchar* size = pixelSize ? g_key_file_get_value(file, TALUVEX_NAME, kPixelSizeName, nullptr) : nullptr;
    if (size) {
        int32_t number = 0;
        bool outOfRange = false;
        if (parseStoredNumber(size, number, outOfRange) && pixelSizeStorable(number))
            *pixelSize = number;
        else
            warn(warnings, warned,
                 "%s: %s: '%s' is not 0 (automatic) or a size 1.." TALUVEX_TEXT(
                     TALUVEX_LARGEST_PIXEL_SIZE) "; keeping automatic",
                 path, kPixelSizeName, size);
        g_free(size);
    }
    g_key_file_free(file);
    return warned;
}

bool keyFileIdleSeconds(const char* path, int64_t& seconds, std::string& why)
{
    seconds = 0;
    GKeyFile* file = nullptr;
    FileSeen seen;
    if (readKeyFile(path, file, seen, why) == KeyFileUnloadable) {
        why = std::string(path) + ": " + why;
        return false;
    }
    gchar* text = file ? g_key_file_get_value(file, TALUVEX_NAME, kIdleSecondsName, nullptr) : nullptr;
    if (file)
        g_key_file_free(file);
    if (!text)
        return true;
    char* end = nullptr;
    errno = 0;
    const long long stored = std::strtoll(text, &end, 10);
    while (end != text && (*end == ' ' || *end == '\t'))
        ++end;
    const bool valid = end != text && *end == '\0' && errno == 0 && stored >= 1 && stored <= TALUVEX_MOST_IDLE_SECONDS;
    if (valid)
        seconds = stored;
    else
        why = std::string(path) + ": " + kIdleSecondsName + ": '" + text
              + "' is not a whole number of seconds 1.." TALUVEX_TEXT(TALUVEX_MOST_IDLE_SECONDS);
    g_free(text);
    return valid;
}

// The file a save replaces: the path itself, or where its chain of symbolic links ends (a relative
// link read from the link's own folder), so that a link into a folder of dotfiles stays a link.
static bool followLinks(const char* path, std::string& target, std::string& error)
{
    target = path;
    for (int hops = 0; hops <= kMaxLinkHops; hops++) {
        gchar* link = g_file_read_link(target.c_str(), nullptr);
        if (!link)
            return true;
        if (g_path_is_absolute(link)) {
            target = link;
        } else {
            gchar* folder = g_path_get_dirname(target.c_str());
            gchar* joined = g_build_filename(folder, link, nullptr);
            target = joined;
            g_free(joined);
            g_free(folder);
        }
        g_free(link);
    }
    error = std::string(path) + ": " + g_strerror(ELOOP);
    return false;
}

// The file a save replaces, through any links, with its folder there: made (0700, with the folders
// above it) for the path itself, but never along a link's target, which is where its owner put it.
static bool saveTarget(const char* path, std::string& target, std::string& error)
{
    if (!followLinks(path, target, error))
        return false;
    gchar* folder = g_path_get_dirname(target.c_str());
    bool there = g_file_test(folder, G_FILE_TEST_IS_DIR);
    if (!there && target != path) {
        error = std::string(path) + ": the folder " + folder + " of the link's target is missing; nothing written";
    } else if (!there) {
        there = g_mkdir_with_parents(folder, 0700) == 0;
        if (!there)
            error = std::string("cannot make the folder ") + folder + ": " + g_strerror(errno);
    }
    g_free(folder);
    return there;
}

bool lockKeyFile(const char* path, std::string& error)
{
    std::string target;
    if (!saveTarget(path, target, error))
        return false;
    gchar* folder = g_path_get_dirname(target.c_str());
    const int descriptor = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool locked = descriptor >= 0;
    if (!locked)
        error = std::string("cannot open the folder ") + folder + ": " + g_strerror(errno);
    const struct timespec pause = {0, kLockPollNanos};
    for (long waited = 0; locked && flock(descriptor, LOCK_EX | LOCK_NB) != 0; waited += kLockPollNanos) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= kLockWaitSeconds * 1000000000L) {
            error = std::string(path) + ": "
                    + (errno == EWOULDBLOCK
                           ? "another save has held its folder for " + std::to_string(kLockWaitSeconds) + " s"
                           : std::string("cannot lock its folder: ") + g_strerror(errno))
                    + "; nothing written";
            locked = false;
            break;
        }
        nanosleep(&pause, nullptr);
    }
    g_free(folder);
    if (!locked && descriptor >= 0)
        close(descriptor);
    if (locked)
        saveLock = descriptor;
    return locked;
}

// Lets the next save of the folder go ahead.
static void unlockSave()
{
    if (saveLock >= 0)
        close(saveLock);
    saveLock = -1;
}

// Whether the file at path is still the one seen: the same file, size and time, and the same bytes
// (a write within the clock's tick leaves the time as it was).
static bool stillSeen(const char* path, const FileSeen& seen)
{
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    struct stat status;
    std::string text;
    const bool same = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == seen.device
                      && status.st_ino == seen.inode && status.st_size == seen.size
                      && nanoseconds(status.st_mtim) == seen.modified
                      && readUpTo(descriptor, seen.text.size() + 1, text) && text == seen.text;
    close(descriptor);
    return same;
}

// Why a file there is not replaced or removed: it is read-only (to the superuser too).
static bool readOnly(const std::string& path, std::string& error)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || (access(path.c_str(), W_OK) == 0 && (status.st_mode & 0222) != 0))
        return false;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(status.st_mode & 07777));
    error = path + " is read-only (mode " + mode + "): left as it is";
    return true;
}

static std::string changedSinceRead(const std::string& path)
{
    return "another program wrote " + path + " while it was being edited";
}

// A read lease on the file at path while it is put aside: none is granted while another program has
// the file open for writing (writing is set), and another program that opens it for writing
// meanwhile waits for the lease to go and breaks it. The lease's descriptor, or -1 where none is to
// be had (another user's file, a file system without leases). Its signal, SIGIO, is ignored while
// leases are taken (see leaseSignalHeld).
static int leaseFile(const char* path, bool& writing)
{
    writing = false;
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (descriptor >= 0 && fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0)
        return descriptor;
    writing = errno == EAGAIN;
    if (descriptor >= 0)
        close(descriptor);
    return -1;
}

// Whether another program has opened the leased file for writing since the lease was taken.
static bool leaseBroken(int lease)
{
    return lease >= 0 && fcntl(lease, F_GETLEASE) != F_RDLCK;
}

// Lets the lease go, and with it the program that waits to open the file; errno is kept.
static void unlease(int lease)
{
    const int kept = errno;
    if (lease >= 0) {
        fcntl(lease, F_SETLEASE, F_UNLCK);
        close(lease);
    }
    errno = kept;
}

// While a lease may be taken, its break signal is ignored; setting it ignored again at the end drops
// one that came while every signal waited, before the program's own action comes back.
static void leaseSignalHeld(bool held, struct sigaction& saved)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGIO, &ignore, held ? &saved : nullptr);
    if (!held)
        sigaction(SIGIO, &saved, nullptr);
}

// Puts the new file at temporary in the place of target, which must still hold the file seen (or
// nothing, when none was seen). The two are swapped in one step under a lease on the file seen and
// the file taken out checked; one that another program wrote or opened for writing meanwhile goes
// back, and a file it put there since stays too. Where the file system cannot swap, the file is
// checked just before the rename.
static bool putInPlace(const std::string& temporary, const std::string& target, const FileSeen& seen,
                       const struct stat& made, bool& changed)
{
    const char* from = temporary.c_str();
    const char* to = target.c_str();
    if (!seen.there) {
        if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            return true;
        struct stat there;
        changed = errno == EEXIST || lstat(to, &there) == 0;
        return !changed && (errno == EINVAL || errno == ENOSYS) && rename(from, to) == 0;
    }
    bool writing = false;
    const int lease = leaseFile(to, writing);
    if (writing) {
        changed = true;
        return false;
    }
    bool put = false;
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) != 0) {
        if (errno == EINVAL || errno == ENOSYS) {
            changed = !stillSeen(to, seen) || leaseBroken(lease);
            put = !changed && rename(from, to) == 0;
        }
    } else if (stillSeen(from, seen) && !leaseBroken(lease)) {
        put = true;
    } else {
        changed = true;
        renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
        struct stat back;
        if (lstat(from, &back) == 0 && (back.st_dev != made.st_dev || back.st_ino != made.st_ino))
            renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
    }
    unlease(lease);
    return put;
}

// Replaces the file at target by text at once: a new file beside it, made exclusively, written and
// synced, then put in its place while it is still the one seen. An existing file's owner, group and
// permissions go to the new one; a new file gets the usual 0666 less the umask. Signals wait while the
// new file is there, so none that ends the program leaves it behind.
static bool replaceFile(const std::string& target, const gchar* text, gsize length, const FileSeen& seen, bool& changed,
                        std::string& error)
{
    changed = false;
    struct stat existing;
    const bool keep = stat(target.c_str(), &existing) == 0;
    if (keep != seen.there || (keep && (existing.st_dev != seen.device || existing.st_ino != seen.inode))) {
        changed = true;
        error = changedSinceRead(target);
        return false;
    }
    if (keep && readOnly(target, error))
        return false;
    std::string temporary = target + ".XXXXXX";
    sigset_t every, saved;
    sigfillset(&every);
    sigprocmask(SIG_BLOCK, &every, &saved);
    const int descriptor = g_mkstemp_full(&temporary[0], O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        error = "cannot write beside " + target + ": " + g_strerror(errno);
        sigprocmask(SIG_SETMASK, &saved, nullptr);
        return false;
    }
    struct sigaction leaseSignal;
    leaseSignalHeld(true, leaseSignal);
    struct stat made;
    bool written = fstat(descriptor, &made) == 0;
    if (written && keep && (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid)
        && fchown(descriptor, existing.st_uid, existing.st_gid) != 0) {
        error = "cannot keep the owner of " + target + ": " + g_strerror(errno);
        close(descriptor);
        unlink(temporary.c_str());
        leaseSignalHeld(false, leaseSignal);
        sigprocmask(SIG_SETMASK, &saved, nullptr);
        return false;
    }
    written = written && (!keep || fchmod(descriptor, existing.st_mode & 07777) == 0);
    for (gsize done = 0; written && done < length;) {
        const ssize_t wrote = write(descriptor, text + done, length - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        written = wrote > 0;
        if (written)
            done += static_cast<gsize>(wrote);
    }
    written = written && fsync(descriptor) == 0;
    int failure = written ? 0 : errno;
    written = close(descriptor) == 0 && written;
    failure = failure ? failure : (written ? 0 : errno);
    const bool replaced = written && putInPlace(temporary, target, seen, made, changed);
    if (!replaced) {
        failure = failure ? failure : errno;
        error =
            changed ? changedSinceRead(target) : "cannot write " + target + ": " + g_strerror(failure ? failure : EIO);
    }
    // What is left at the scratch name: the file replaced, or the new one not put in place.
    unlink(temporary.c_str());
    leaseSignalHeld(false, leaseSignal);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    return replaced;
}

bool keyFileLoadable(const char* path, std::string& error)
{
    GKeyFile* file = nullptr;
    FileSeen seen;
    std::string why;
    const bool loadable = readKeyFile(path, file, seen, why) != KeyFileUnloadable;
    if (file)
        g_key_file_free(file);
    if (!loadable)
        error = std::string(path) + ": " + why + "; nothing written";
    return loadable;
}

// What else the file holds (comments, other groups, other keys) is kept; a file that is there but
// cannot be loaded is left as it is and nothing is written. A file another program writes meanwhile
// is read again and the save made on what it wrote.
bool saveKeyFile(const char* path, const SaverSettings& settings, std::string& error, const int32_t* pixelSize,
                 const int64_t* idleSeconds)
{
    bool saved = false, changed = true;
    for (int tries = 0; !saved && changed && tries < kEditTries; tries++) {
        GKeyFile* file = nullptr;
        FileSeen seen;
        std::string why;
        changed = false;
        if (readKeyFile(path, file, seen, why) == KeyFileUnloadable) {
            error = std::string(path) + ": " + why + "; nothing written";
            break;
        }
        if (!file)
            file = g_key_file_new();
        for (int position = 0; position < kSettingCount; position++) {
            const SettingField& field = settingWrittenAt(position);
            g_key_file_set_integer(file, TALUVEX_NAME, field.name, settingNumber(settings, field));
        }
        if (pixelSize)
            g_key_file_set_integer(file, TALUVEX_NAME, kPixelSizeName, *pixelSize);
        if (idleSeconds && *idleSeconds > 0)
            g_key_file_set_int64(file, TALUVEX_NAME, kIdleSecondsName, *idleSeconds);
        else if (idleSeconds)
            g_key_file_remove_key(file, TALUVEX_NAME, kIdleSecondsName, nullptr);
        gsize length = 0;
        gchar* text = g_key_file_to_data(file, &length, nullptr);
        g_key_file_free(file);
        // What a save writes, a later read must take.
        std::string target;
        const bool small = length <= static_cast<gsize>(kKeyFileMaxBytes);
        if (!small)
            error = std::string(path) + ": the settings would make it " + largerThan(kKeyFileMaxBytes)
                    + ", more than is read; nothing written";
        saved = small && saveTarget(path, target, error) && replaceFile(target, text, length, seen, changed, error);
        g_free(text);
        if (changed)
            g_usleep(static_cast<gulong>(kEditPauseMicroseconds * (tries + 1)));
    }
    unlockSave();
    return saved;
}

bool replaceTextFile(const char* path, const std::string& text, const FileSeen& seen, bool& changed, std::string& error)
{
    std::string target;
    changed = false;
    return followLinks(path, target, error) && replaceFile(target, text.data(), text.size(), seen, changed, error);
}

bool removeTextFile(const char* path, const FileSeen& seen, bool& changed, std::string& error)
{
    changed = false;
    const std::string file = path;
    if (readOnly(file, error))
        return false;
    // The file goes aside over a scratch file of its own, under a lease, is checked there, and is
    // removed or put back.
    std::string aside = file + ".XXXXXX";
    sigset_t every, saved;
    sigfillset(&every);
    sigprocmask(SIG_BLOCK, &every, &saved);
    struct sigaction leaseSignal;
    leaseSignalHeld(true, leaseSignal);
    bool writing = false;
    const int lease = leaseFile(path, writing);
    const int descriptor = writing ? -1 : g_mkstemp_full(&aside[0], O_WRONLY | O_CLOEXEC, 0600);
    bool removed = descriptor >= 0 && close(descriptor) == 0 && rename(path, aside.c_str()) == 0;
    if (writing || (!removed && errno == ENOENT)) {
        changed = true;
        error = changedSinceRead(file);
    } else if (!removed) {
        error = "cannot remove " + file + ": " + g_strerror(errno);
    } else if (!stillSeen(aside.c_str(), seen) || leaseBroken(lease)) {
        removed = false;
        changed = true;
        error = changedSinceRead(file);
        renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path, RENAME_NOREPLACE);
    }
    unlease(lease);
    if (descriptor >= 0)
        unlink(aside.c_str());
    leaseSignalHeld(false, leaseSignal);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    return removed;
}
