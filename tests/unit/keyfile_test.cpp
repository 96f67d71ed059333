// The settings key file read and written in a scratch folder: what each kind of bad file does to the
// settings and to the warnings, and that a save reads back as it was written.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "settings/keyfile.h"
#include "settings/pixelsize.h"
#include "settings/settings.h"

namespace {

// How a file at the key file's path is made that is there but cannot be loaded.
enum Unloadable {
    BadText,
    SymlinkLoop,
    Fifo,
    Folder,
    Unreadable
};

struct RefusedCase {
    const char* name;
    Unloadable kind;
    std::string text; // the file's text for BadText
    const char* why;  // a part of the reason the message must give
};

// A scratch folder, removed after each test.
class KeyFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/taluvex-keyfile.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/taluvex.conf";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void write(const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    // Loads the file over the defaults; returns the warnings as text and their count.
    int load(SaverSettings& settings, std::string& warnings)
    {
        char* buffer = nullptr;
        size_t size = 0;
        FILE* stream = open_memstream(&buffer, &size);
        const int count = loadKeyFile(path.c_str(), settings, stream);
        std::fclose(stream);
        warnings.assign(buffer, size);
        std::free(buffer);
        return count;
    }

    std::string text() const
    {
        std::ifstream in(path);
        std::stringstream contents;
        contents << in.rdbuf();
        return contents.str();
    }

    // Runs check as an ordinary user: as it is for one, else in a child process that becomes the
    // user nobody (65534), owning the scratch folder meanwhile.
    void asOrdinaryUser(const std::function<void()>& check)
    {
        if (geteuid() != 0) {
            check();
            return;
        }
        const uid_t nobody = 65534;
        ASSERT_EQ(chown(folder.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool dropped = setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0;
            if (dropped)
                check();
            _exit(!dropped ? 2 : testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the check as user " << nobody << " failed: " << status;
        EXPECT_EQ(chown(folder.c_str(), 0, 0), 0);
        EXPECT_EQ(chown(path.c_str(), 0, 0), 0);
    }

    // The file at path is there and cannot be loaded: the check, the save and the load each say why,
    // and the save leaves the folder as it was.
    void expectRefused(const RefusedCase& c);

    std::string folder;
    std::string path;
};

struct LoadCase {
    const char* name;
    const char* text;  // null: no file at all
    int warnings;      // warning lines expected
    const char* named; // a key the warning names, or null
    int16_t quality;   // Quality after the load
    int16_t zoom;      // Zoom after the load
    uint8_t on3D;      // on3D after the load
    uint8_t onColor;   // onColor after the load
};

const LoadCase kLoads[] = {
    {"missing", nullptr, 0, nullptr, 40, 80, 1, 0},
    {"empty", "", 0, nullptr, 40, 80, 1, 0},
    {"only comments", "# nothing here\n\n", 0, nullptr, 40, 80, 1, 0},
    {"values", "[Taluvex]\nQuality=300\nZoom=50\non3D=0\n", 0, nullptr, 300, 50, 1 - 1, 0},
    {"blanks around values", "[Taluvex]\nQuality = 120 \nZoom=\t60\n", 0, nullptr, 120, 60, 1, 0},
    {"another group", "[Other]\nQuality=300\n", 0, nullptr, 40, 80, 1, 0},
    {"names are exact", "[Taluvex]\nquality=300\nZOOM=50\n", 0, nullptr, 40, 80, 1, 0},
    {"unclosed group", "[Taluvex\nQuality=300\n", 1, nullptr, 40, 80, 1, 0},
    {"line without a value", "[Taluvex]\nQuality\nZoom=50\n", 1, nullptr, 40, 80, 1, 0},
    {"key before any group", "Quality=300\n[Taluvex]\nZoom=50\n", 1, nullptr, 40, 80, 1, 0},
    {"not UTF-8", "[Taluvex]\nQuality=\xff\xfe\nZoom=50\n", 1, "Quality", 40, 50, 1, 0},
    {"not a number", "[Taluvex]\nQuality=abc\nZoom=50\n", 1, "Quality", 40, 50, 1, 0},
    {"number and text", "[Taluvex]\nQuality=12abc\n", 1, "Quality", 40, 80, 1, 0},
    {"empty value", "[Taluvex]\nZoom=\n", 1, "Zoom", 40, 80, 1, 0},
    {"a fraction", "[Taluvex]\nZoom=50.5\n", 1, "Zoom", 40, 80, 1, 0},
    {"hexadecimal", "[Taluvex]\nZoom=0x20\n", 1, "Zoom", 40, 80, 1, 0},
    {"above 16 bits", "[Taluvex]\nQuality=32768\nZoom=70\n", 1, "Quality", 40, 70, 1, 0},
    {"below 16 bits", "[Taluvex]\nZoom=-32769\n", 1, "Zoom", 40, 80, 1, 0},
    {"far beyond 64 bits", "[Taluvex]\nZoom=99999999999999999999999\n", 1, "Zoom", 40, 80, 1, 0},
    {"two bad values", "[Taluvex]\nQuality=x\nZoom=y\non3D=0\n", 2, "Zoom", 40, 80, 0, 0},
    {"16-bit ends kept as they are", "[Taluvex]\nQuality=32767\nZoom=-32768\n", 0, nullptr, 32767, -32768, 1, 0},
    {"outside the dialog's range kept", "[Taluvex]\nQuality=5\nZoom=500\n", 0, nullptr, 5, 500, 1, 0},
    {"a switch is 1 for nonzero", "[Taluvex]\non3D=-7\nonColor=-7\n", 0, nullptr, 40, 80, 1, 1},
};

TEST_F(KeyFile, LoadTable)
{
    for (const LoadCase& c : kLoads) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        if (c.text)
            write(c.text);
        SaverSettings settings;
        std::string warnings;
        EXPECT_EQ(load(settings, warnings), c.warnings);
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), c.warnings) << warnings;
        if (c.warnings) {
            EXPECT_EQ(warnings.rfind("taluvex: " + path + ":", 0), 0u) << warnings;
        }
        if (c.named) {
            EXPECT_NE(warnings.find(std::string(": ") + c.named + ":"), std::string::npos) << warnings;
        }
        EXPECT_EQ(settings.quality.value, c.quality);
        EXPECT_EQ(settings.zoom.value, c.zoom);
        EXPECT_EQ(settings.on3D, c.on3D);
        EXPECT_EQ(settings.onColor, c.onColor);
        // What the file did not set keeps its default, bounds and steps included.
        const SaverSettings defaults;
        EXPECT_EQ(settings.brightness.value, defaults.brightness.value);
        EXPECT_EQ(settings.quality.minimum, defaults.quality.minimum);
        EXPECT_EQ(settings.quality.maximum, defaults.quality.maximum);
    }
}

// A file far larger than any settings file is not read at all, however it starts.
TEST_F(KeyFile, HugeFileIsNotRead)
{
    std::string text = "[Taluvex]\nQuality=300\n";
    text += std::string(static_cast<size_t>(kKeyFileMaxBytes), '#') + "\n";
    write(text);
    SaverSettings settings;
    std::string warnings;
    EXPECT_EQ(load(settings, warnings), 1);
    EXPECT_NE(warnings.find("larger than"), std::string::npos) << warnings;
    EXPECT_EQ(settings.quality.value, 40);
}

// A file of exactly the limit is still read.
TEST_F(KeyFile, FileAtTheLimitIsRead)
{
    std::string text = "[Taluvex]\nQuality=300\n#";
    text += std::string(static_cast<size_t>(kKeyFileMaxBytes) - text.size() - 1, '#') + "\n";
    write(text);
    ASSERT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kKeyFileMaxBytes));
    SaverSettings settings;
    std::string warnings;
    EXPECT_EQ(load(settings, warnings), 0) << warnings;
    EXPECT_EQ(settings.quality.value, 300);
}

TEST_F(KeyFile, UnreadableFileWarns)
{
    std::filesystem::create_directory(path);
    SaverSettings settings;
    std::string warnings;
    EXPECT_EQ(load(settings, warnings), 1);
    EXPECT_EQ(settings.quality.value, 40);
}

// Every field saved away from its default comes back from a fresh load, into a folder the save makes.
TEST_F(KeyFile, SaveThenLoadGivesTheSameValues)
{
    path = folder + "/config/taluvex/taluvex.conf";
    SaverSettings saved;
    saved.lifeTimeOneFig.value = 20;
    saved.countStepMorphing.value = 0;
    saved.zoom.value = 100;
    saved.quality.value = 300;
    saved.brightness.value = 10;
    saved.countNotReplay.value = 25;
    saved.intensityDeformation.value = -3;
    saved.priorityThread = 3;
    saved.res = 8;
    saved.on3D = 0;
    saved.onColor = 1;
    std::string error;
    ASSERT_TRUE(saveKeyFile(path.c_str(), saved, error)) << error;

    SaverSettings loaded;
    std::string warnings;
    EXPECT_EQ(load(loaded, warnings), 0) << warnings;
    EXPECT_EQ(std::memcmp(&loaded, &saved, sizeof saved), 0);

    const std::string savedText = text();
    EXPECT_NE(savedText.find("[Taluvex]\n"), std::string::npos) << savedText;
    EXPECT_NE(savedText.find("\nQuality=300\n"), std::string::npos) << savedText;
    EXPECT_NE(savedText.find("\nIntensityDeformation=-3\n"), std::string::npos) << savedText;
    // The save went through a file beside it that was renamed: nothing else is left in the folder.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/config/taluvex")) {
        (void)entry;
        entries++;
    }
    EXPECT_EQ(entries, 1);
}

// A save keeps what else the file held: comments, other groups, keys it does not know.
TEST_F(KeyFile, SaveKeepsOtherContent)
{
    write("# my notes\n[Taluvex]\nZoom=30\nMyOwn=7\n\n[Mine]\nkey=value\n");
    SaverSettings settings;
    settings.quality.value = 55;
    std::string error;
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error)) << error;
    const std::string kept = text();
    EXPECT_NE(kept.find("# my notes"), std::string::npos) << kept;
    EXPECT_NE(kept.find("[Mine]\nkey=value"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\nMyOwn=7\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Zoom=80"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Quality=55"), std::string::npos) << kept;
}

// The pixel size beside the eleven: read when asked for, a bad value warned of and left automatic,
// written by a save that is given it and kept by one that is not.
TEST_F(KeyFile, PixelSize)
{
    struct Case {
        const char* text;
        int32_t size;
        int warnings;
    };
    const Case cases[] = {
        {"[Taluvex]\nZoom=30\n", kPixelSizeAutomatic, 0},
        {"[Taluvex]\nPixelSize=3\n", 3, 0},
        {"[Taluvex]\nPixelSize= 8 \n", 8, 0},
        {"[Taluvex]\nPixelSize=0\n", 0, 0},
        {"[Taluvex]\nPixelSize=9\n", kPixelSizeAutomatic, 1},
        {"[Taluvex]\nPixelSize=-1\n", kPixelSizeAutomatic, 1},
        {"[Taluvex]\nPixelSize=big\n", kPixelSizeAutomatic, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write(c.text);
        SaverSettings settings;
        int32_t size = kPixelSizeAutomatic;
        char* buffer = nullptr;
        size_t length = 0;
        FILE* stream = open_memstream(&buffer, &length);
        EXPECT_EQ(loadKeyFile(path.c_str(), settings, stream, &size), c.warnings);
        std::fclose(stream);
        const std::string warned(buffer, length);
        std::free(buffer);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(warned.find("PixelSize") != std::string::npos, c.warnings > 0) << warned;
        EXPECT_EQ(settings.zoom.value, std::string(c.text).find("Zoom=30") != std::string::npos ? 30 : 80);
    }
    write("[Taluvex]\nPixelSize=4\n");
    SaverSettings settings;
    std::string error;
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error)) << error;
    EXPECT_NE(text().find("PixelSize=4\n"), std::string::npos) << text();
    const int32_t two = 2;
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error, &two)) << error;
    int32_t read = kPixelSizeAutomatic;
    EXPECT_EQ(loadKeyFile(path.c_str(), settings, nullptr, &read), 0);
    EXPECT_EQ(read, 2);
}

const RefusedCase kRefused[] = {
    {"a line without =", BadText, "# mine\n[Taluvex]\nQuality 300\nZoom=30\n", "Quality 300"},
    {"no group first", BadText, "Quality=300\n[Taluvex]\n", "group"},
    {"an unclosed group", BadText, "[Taluvex\nQuality=300\n", "Taluvex"},
    {"an invalid key name", BadText, "[Taluvex]\nQual[ity=3\n", "Qual[ity"},
    {"over the size limit", BadText, "[Taluvex]\n" + std::string(static_cast<size_t>(kKeyFileMaxBytes), '#'),
     "larger than"},
    {"a symlink loop", SymlinkLoop, "", "symbolic links"},
    {"a FIFO", Fifo, "", "not a regular file"},
    {"a folder", Folder, "", "not a regular file"},
    {"a file the user cannot read", Unreadable, "[Taluvex]\nZoom=30\n", "Permission denied"},
};

// The idle watcher's time: a stored time in range (blanks around it allowed), none (0) where none is
// stored, and a refusal that names the file and the value otherwise; a save with it reads back, and
// a save of none takes it out, keeping the rest.
TEST_F(KeyFile, IdleSeconds)
{
    int64_t seconds = 0;
    std::string why;
    EXPECT_TRUE(keyFileIdleSeconds(path.c_str(), seconds, why));
    EXPECT_EQ(seconds, 0);
    const struct {
        const char* stored;
        int64_t read; // 0: refused
    } cases[] = {{"300", 300}, {"1", 1},  {"86400", 86400}, {"  42  ", 42}, {"42\t", 42}, {"0", 0},
                 {"86401", 0}, {"-5", 0}, {"5m", 0},        {"", 0},        {"4 2", 0},   {"99999999999999999999", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        write(std::string("[Taluvex]\nIdleSeconds=") + c.stored + "\n");
        why.clear();
        EXPECT_EQ(keyFileIdleSeconds(path.c_str(), seconds, why), c.read != 0);
        if (c.read) {
            EXPECT_EQ(seconds, c.read);
        } else {
            EXPECT_NE(why.find(path + ": IdleSeconds: '"), std::string::npos) << why;
            EXPECT_NE(why.find("1..86400"), std::string::npos) << why;
        }
    }
    write("[Taluvex]\nQuality=3\n");
    EXPECT_TRUE(keyFileIdleSeconds(path.c_str(), seconds, why));
    EXPECT_EQ(seconds, 0);
    write("[Taluvex\n");
    EXPECT_FALSE(keyFileIdleSeconds(path.c_str(), seconds, why));
    EXPECT_EQ(why.rfind(path + ": ", 0), 0u) << why;
    std::filesystem::remove(path);
    const SaverSettings defaults;
    const int64_t stored = 420;
    std::string error;
    ASSERT_TRUE(saveKeyFile(path.c_str(), defaults, error, nullptr, &stored)) << error;
    EXPECT_TRUE(keyFileIdleSeconds(path.c_str(), seconds, why));
    EXPECT_EQ(seconds, 420);
    ASSERT_TRUE(saveKeyFile(path.c_str(), defaults, error)) << error;
    EXPECT_TRUE(keyFileIdleSeconds(path.c_str(), seconds, why));
    EXPECT_EQ(seconds, 420);
    const int64_t none = 0;
    ASSERT_TRUE(saveKeyFile(path.c_str(), defaults, error, nullptr, &none)) << error;
    EXPECT_TRUE(keyFileIdleSeconds(path.c_str(), seconds, why));
    EXPECT_EQ(seconds, 0);
    SaverSettings read;
    read.zoom.value = 1;
    loadKeyFile(path.c_str(), read, stderr);
    EXPECT_EQ(read.zoom.value, defaults.zoom.value);
}

// A read for an edit takes only a regular file within its bound, at once: at the bound it is read,
// one byte over it, a FIFO or a device is refused without waiting.
TEST_F(KeyFile, AReadForAnEditIsBounded)
{
    FileSeen seen;
    std::string why;
    EXPECT_EQ(readTextFile(path.c_str(), 64, seen, why), TextMissing);
    EXPECT_FALSE(seen.there);
    write(std::string(64, 'x'));
    ASSERT_EQ(readTextFile(path.c_str(), 64, seen, why), TextLoaded) << why;
    EXPECT_TRUE(seen.there);
    EXPECT_EQ(seen.text, std::string(64, 'x'));
    write(std::string(65, 'x'));
    EXPECT_EQ(readTextFile(path.c_str(), 64, seen, why), TextRefused);
    EXPECT_NE(why.find("larger than 64 bytes"), std::string::npos) << why;
    EXPECT_FALSE(seen.there);
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/zero", path);
    EXPECT_EQ(readTextFile(path.c_str(), 64, seen, why), TextRefused);
    EXPECT_EQ(why, "not a regular file");
    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(readTextFile(path.c_str(), 64, seen, why), TextRefused);
    EXPECT_EQ(why, "not a regular file");
}

// How another program writes the file between the read and the replace.
enum OtherWrite {
    NoWrite,
    InPlaceSameSize, // the same number of bytes over the old ones, within the clock's tick
    Replaced,        // a new file renamed over it
    Removed,
    Made,     // one made where there was none
    HeldOpen, // nothing written yet, but the file open for writing, as a writer that has truncated it does
};

// The replace and the remove go ahead only on the file read; whatever another program wrote
// meanwhile stays, byte for byte, and changed says so.
TEST_F(KeyFile, AnEditKeepsAnotherProgramsWrite)
{
    const struct {
        OtherWrite other;
        bool there; // a file was there for the read
    } cases[] = {{NoWrite, true}, {NoWrite, false}, {InPlaceSameSize, true}, {Replaced, true},
                 {Removed, true}, {Made, false},    {HeldOpen, true}};
    for (const auto& c : cases) {
        for (const bool removing : {false, true}) {
            if (removing && !c.there)
                continue;
            SCOPED_TRACE(std::to_string(c.other) + (removing ? " removing" : " replacing"));
            std::filesystem::remove(path);
            if (c.there)
                write("mine\n");
            FileSeen seen;
            std::string why, error;
            ASSERT_NE(readTextFile(path.c_str(), 64, seen, why), TextRefused) << why;
            if (c.other == InPlaceSameSize) {
                FILE* file = std::fopen(path.c_str(), "r+");
                std::fputs("your\n", file);
                std::fclose(file);
            } else if (c.other == Replaced) {
                std::ofstream(folder + "/new") << "yours\n";
                std::filesystem::rename(folder + "/new", path);
            } else if (c.other == Removed) {
                std::filesystem::remove(path);
            } else if (c.other == Made) {
                write("yours\n");
            }
            FILE* held = c.other == HeldOpen ? std::fopen(path.c_str(), "r+") : nullptr;
            const std::string before = std::filesystem::exists(path) ? text() : "(none)";
            bool changed = false;
            const bool done = removing ? removeTextFile(path.c_str(), seen, changed, error)
                                       : replaceTextFile(path.c_str(), "ours\n", seen, changed, error);
            EXPECT_EQ(done, c.other == NoWrite) << error;
            EXPECT_EQ(changed, c.other != NoWrite);
            if (held)
                std::fclose(held);
            const std::string after = std::filesystem::exists(path) ? text() : "(none)";
            if (c.other != NoWrite) {
                EXPECT_EQ(after, before);
                EXPECT_NE(error.find("another program wrote " + path), std::string::npos) << error;
            } else {
                EXPECT_EQ(after, removing ? "(none)" : "ours\n");
            }
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                names.push_back(entry.path().filename());
            EXPECT_LE(names.size(), 1u) << "left beside it: " << (names.empty() ? "" : names.back());
        }
    }
}

// A read-only file is left as it is, with a reason, by a replace, a remove and a save; the superuser too.
TEST_F(KeyFile, AReadOnlyFileIsLeftAlone)
{
    write("[Taluvex]\nZoom=30\n");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    FileSeen seen;
    std::string why, error;
    ASSERT_EQ(readTextFile(path.c_str(), 1024, seen, why), TextLoaded) << why;
    bool changed = true;
    EXPECT_FALSE(replaceTextFile(path.c_str(), "ours\n", seen, changed, error));
    EXPECT_FALSE(changed);
    EXPECT_NE(error.find(path + " is read-only (mode 444)"), std::string::npos) << error;
    EXPECT_FALSE(removeTextFile(path.c_str(), seen, changed, error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    const SaverSettings defaults;
    EXPECT_FALSE(saveKeyFile(path.c_str(), defaults, error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(text(), "[Taluvex]\nZoom=30\n");
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path(), path);
}

// A file that is there but cannot be loaded is left exactly as it was, and the save says why, naming it;
// the saver's run warns of the same file for the same reason and does not wait on it. The file the
// user cannot read is tried as an ordinary user, which the superuser becomes in a child of its own.
void KeyFile::expectRefused(const RefusedCase& c)
{
    std::string error;
    ASSERT_FALSE(keyFileLoadable(path.c_str(), error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    const std::string checked = error;
    error.clear();
    SaverSettings settings;
    settings.quality.value = 55;
    EXPECT_FALSE(saveKeyFile(path.c_str(), settings, error));
    EXPECT_EQ(error, checked);
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    if (c.kind == BadText) {
        EXPECT_EQ(text(), c.text);
    }
    if (c.kind == Fifo) {
        EXPECT_TRUE(std::filesystem::is_fifo(path));
    }
    if (c.kind == SymlinkLoop) {
        EXPECT_TRUE(std::filesystem::is_symlink(path));
    }
    if (c.kind == Folder) {
        EXPECT_TRUE(std::filesystem::is_directory(path));
    }
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        entries++;
    }
    EXPECT_EQ(entries, 1) << "a save left a file beside it";

    std::string warnings;
    EXPECT_EQ(load(settings, warnings), 1);
    EXPECT_NE(warnings.find(path + ": "), std::string::npos) << warnings;
    EXPECT_NE(warnings.find(c.why), std::string::npos) << warnings;
    EXPECT_EQ(settings.quality.value, 55);
}

TEST_F(KeyFile, SaveRefusesAFileItCannotLoad)
{
    alarm(20); // a read that blocks ends the test instead of hanging it
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        switch (c.kind) {
        case BadText:
        case Unreadable:
            write(c.text);
            break;
        case SymlinkLoop:
            std::filesystem::create_symlink(path, path);
            break;
        case Fifo:
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            break;
        case Folder:
            std::filesystem::create_directory(path);
            break;
        }
        if (c.kind == Unreadable) {
            chmod(path.c_str(), 0200);
            asOrdinaryUser([&] { expectRefused(c); });
            chmod(path.c_str(), 0600);
            EXPECT_EQ(text(), c.text);
        } else {
            expectRefused(c);
        }
    }
    alarm(0);
}
// A key file that is a symbolic link (into a folder of dotfiles, say) stays a link: the save replaces
// what it points to, through a relative link and a link to a link, and keeps what that file held.
TEST_F(KeyFile, SaveFollowsSymbolicLinks)
{
    std::filesystem::create_directories(folder + "/dotfiles/taluvex");
    const std::string target = folder + "/dotfiles/taluvex/real.conf";
    {
        std::ofstream out(target);
        out << "# kept\n[Taluvex]\nZoom=30\n";
    }
    std::filesystem::create_symlink("dotfiles/taluvex/real.conf", folder + "/middle.conf");
    std::filesystem::create_symlink(folder + "/middle.conf", path);
    SaverSettings settings;
    settings.zoom.value = 60;
    std::string error;
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(std::filesystem::read_symlink(path), folder + "/middle.conf");
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/middle.conf"));
    std::ifstream in(target);
    std::stringstream contents;
    contents << in.rdbuf();
    EXPECT_NE(contents.str().find("# kept"), std::string::npos) << contents.str();
    EXPECT_NE(contents.str().find("Zoom=60"), std::string::npos) << contents.str();
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/dotfiles/taluvex")) {
        (void)entry;
        entries++;
    }
    EXPECT_EQ(entries, 1);

    // A link to a file not made yet: the file is made where it points.
    std::filesystem::remove(target);
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
}

// The saved file keeps the permissions it had, whatever the umask; a new one gets 0666 less the umask.
// (A read-only one is not saved over.)
TEST_F(KeyFile, SaveKeepsTheFileMode)
{
    const mode_t umaskBefore = umask(022);
    for (mode_t mode : {0604, 0600, 0664, 0640}) {
        SCOPED_TRACE(mode);
        write("[Taluvex]\nZoom=30\n");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        SaverSettings settings;
        std::string error;
        ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error)) << error;
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_NE(text().find("Zoom=80"), std::string::npos);
        std::filesystem::remove(path);
    }
    SaverSettings settings;
    std::string error;
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error)) << error;
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    umask(umaskBefore);
}

TEST_F(KeyFile, SaveIntoAFileInsteadOfAFolderFails)
{
    write("x");
    const std::string inside = path + "/taluvex.conf";
    SaverSettings settings;
    std::string error;
    EXPECT_FALSE(saveKeyFile(inside.c_str(), settings, error));
    EXPECT_FALSE(error.empty());
}

// Two saves at once, each of one setting over what the file holds, as two `--save` runs do: both
// land, whichever goes first, since each reads and writes under the save lock.
TEST_F(KeyFile, TwoSavesAtOnceBothLand)
{
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        std::filesystem::remove(path);
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t children[2];
        for (int which = 0; which < 2; which++) {
            children[which] = fork();
            ASSERT_GE(children[which], 0);
            if (children[which] == 0) {
                close(start[1]);
                char byte;
                (void)!read(start[0], &byte, 1); // both go once the pipe closes
                std::string error;
                SaverSettings settings;
                const bool saved = lockKeyFile(path.c_str(), error) && keyFileLoadable(path.c_str(), error)
                                   && loadKeyFile(path.c_str(), settings, nullptr) == 0
                                   && (which ? settings.brightness.value = 111 : settings.quality.value = 777)
                                   && saveKeyFile(path.c_str(), settings, error);
                _exit(saved ? 0 : 1);
            }
        }
        close(start[0]);
        close(start[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        SaverSettings settings;
        std::string warnings;
        EXPECT_EQ(load(settings, warnings), 0) << warnings;
        EXPECT_EQ(settings.quality.value, 777);
        EXPECT_EQ(settings.brightness.value, 111);
    }
}

// A save waits for one that holds the lock, and gives up with a reason when it holds on too long;
// the lock goes with the save that took it.
TEST_F(KeyFile, ASaveWaitsForTheLock)
{
    std::string error;
    ASSERT_TRUE(lockKeyFile(path.c_str(), error)) << error;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string refused;
        _exit(!lockKeyFile(path.c_str(), refused) && refused.find("another save") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    SaverSettings settings;
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error)) << error;
    const pid_t after = fork();
    ASSERT_GE(after, 0);
    if (after == 0) {
        std::string taken;
        _exit(lockKeyFile(path.c_str(), taken) ? 0 : 1);
    }
    ASSERT_EQ(waitpid(after, &status, 0), after);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lock outlived the save";
}

// The superuser saving through a link to a user's file leaves it that user's: owner, group and mode.
TEST_F(KeyFile, SaveKeepsTheFileOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a file to another user";
    const std::string target = folder + "/real.conf";
    {
        std::ofstream out(target);
        out << "[Taluvex]\nZoom=30\n";
    }
    ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    std::filesystem::create_symlink(target, path);
    SaverSettings settings;
    settings.zoom.value = 60;
    std::string error;
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error)) << error;
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_NE(text().find("Zoom=60"), std::string::npos) << text();
}

// A save that would make the file too large to be read again writes nothing and says so; one that
// stays at the limit is written and read back.
TEST_F(KeyFile, SaveKeepsWithinTheReadLimit)
{
    // The eleven values and the pixel size as a save writes them, under an empty comment.
    SaverSettings settings;
    const int32_t size = 2;
    std::string error;
    write("#\n[Taluvex]\n");
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error, &size)) << error;
    const int64_t saved = static_cast<int64_t>(std::filesystem::file_size(path));
    for (int64_t over : {int64_t{1}, int64_t{0}}) {
        SCOPED_TRACE(over);
        // A longer comment that leaves the saved file `over` bytes beyond the limit.
        const std::string comment = "#" + std::string(static_cast<size_t>(kKeyFileMaxBytes - saved + over), 'x') + "\n";
        const std::string before = comment + "[Taluvex]\n";
        write(before);
        ASSERT_LE(std::filesystem::file_size(path), static_cast<uintmax_t>(kKeyFileMaxBytes));
        const bool written = saveKeyFile(path.c_str(), settings, error, &size);
        if (over > 0) {
            EXPECT_FALSE(written);
            EXPECT_NE(error.find("larger than"), std::string::npos) << error;
            EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
            EXPECT_EQ(text(), before);
        } else {
            ASSERT_TRUE(written) << error;
            EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kKeyFileMaxBytes));
            std::string fresh;
            EXPECT_TRUE(keyFileLoadable(path.c_str(), fresh)) << fresh;
        }
    }
}

// Saves ended by a signal at any moment leave no file beside the key file.
TEST_F(KeyFile, NoScratchFileOutlivesASignal)
{
    write("[Taluvex]\n" + std::string(200000, '#') + "\n");
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaverSettings settings;
            std::string error;
            for (;;)
                saveKeyFile(path.c_str(), settings, error);
        }
        const struct timespec pause = {0, 1000000L * (1 + round % 7)};
        nanosleep(&pause, nullptr);
        const int signal = round % 2 ? SIGHUP : SIGTERM;
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path(), path) << "left beside the key file";
    }
}

// A link whose target's folder is missing is refused, and no folder is made along it.
TEST_F(KeyFile, SaveMakesNoFoldersAlongALink)
{
    std::filesystem::create_symlink(folder + "/gone/taluvex/real.conf", path);
    SaverSettings settings;
    std::string error;
    EXPECT_FALSE(lockKeyFile(path.c_str(), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(saveKeyFile(path.c_str(), settings, error));
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(folder + "/gone/taluvex"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(folder + "/gone"));
}

// The path follows XDG_CONFIG_HOME when it is an absolute path, else HOME's .config.
TEST(KeyFilePath, FollowsTheConfigurationFolder)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = config ? config : "";
    const std::string home = std::string(std::getenv("HOME")) + "/.config";
    const struct {
        const char* set; // nullptr: unset
        std::string folder;
    } cases[] = {{"/tmp/config", "/tmp/config"}, {"config", home}, {"./config", home}, {"", home}, {nullptr, home}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set ? c.set : "(unset)");
        if (c.set)
            setenv("XDG_CONFIG_HOME", c.set, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(configFolder(), c.folder);
        EXPECT_EQ(keyFilePath(), c.folder + "/taluvex/taluvex.conf");
    }
    if (config)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
