// The settings key file read and written in a scratch folder: what each kind of bad file does to the
// settings and to the warnings, and that a save reads back as it was written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "settings/keyfile.h"
#include "settings/settings.h"

namespace {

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
};

const LoadCase kLoads[] = {
    {"missing", nullptr, 0, nullptr, 40, 80, 1},
    {"empty", "", 0, nullptr, 40, 80, 1},
    {"only comments", "# nothing here\n\n", 0, nullptr, 40, 80, 1},
    {"values", "[Taluvex]\nQuality=300\nZoom=50\non3D=0\n", 0, nullptr, 300, 50, 1 - 1},
    {"blanks around values", "[Taluvex]\nQuality = 120 \nZoom=\t60\n", 0, nullptr, 120, 60, 1},
    {"another group", "[Other]\nQuality=300\n", 0, nullptr, 40, 80, 1},
    {"names are exact", "[Taluvex]\nquality=300\nZOOM=50\n", 0, nullptr, 40, 80, 1},
    {"unclosed group", "[Taluvex\nQuality=300\n", 1, nullptr, 40, 80, 1},
    {"line without a value", "[Taluvex]\nQuality\nZoom=50\n", 1, nullptr, 40, 80, 1},
    {"key before any group", "Quality=300\n[Taluvex]\nZoom=50\n", 1, nullptr, 40, 80, 1},
    {"not UTF-8", "[Taluvex]\nQuality=\xff\xfe\nZoom=50\n", 1, "Quality", 40, 50, 1},
    {"not a number", "[Taluvex]\nQuality=abc\nZoom=50\n", 1, "Quality", 40, 50, 1},
    {"number and text", "[Taluvex]\nQuality=12abc\n", 1, "Quality", 40, 80, 1},
    {"empty value", "[Taluvex]\nZoom=\n", 1, "Zoom", 40, 80, 1},
    {"a fraction", "[Taluvex]\nZoom=50.5\n", 1, "Zoom", 40, 80, 1},
    {"hexadecimal", "[Taluvex]\nZoom=0x20\n", 1, "Zoom", 40, 80, 1},
    {"above 16 bits", "[Taluvex]\nQuality=32768\nZoom=70\n", 1, "Quality", 40, 70, 1},
    {"below 16 bits", "[Taluvex]\nZoom=-32769\n", 1, "Zoom", 40, 80, 1},
    {"far beyond 64 bits", "[Taluvex]\nZoom=99999999999999999999999\n", 1, "Zoom", 40, 80, 1},
    {"two bad values", "[Taluvex]\nQuality=x\nZoom=y\non3D=0\n", 2, "Zoom", 40, 80, 0},
    {"16-bit ends kept as they are", "[Taluvex]\nQuality=32767\nZoom=-32768\n", 0, nullptr, 32767, -32768, 1},
    {"outside the dialog's range kept", "[Taluvex]\nQuality=5\nZoom=500\n", 0, nullptr, 5, 500, 1},
    {"a switch is 1 for nonzero", "[Taluvex]\non3D=-7\n", 0, nullptr, 40, 80, 1},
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
        // What the file did not set keeps its default, bounds and steps included.
        const SaverSettings defaults;
        EXPECT_EQ(settings.brightness.value, defaults.brightness.value);
        EXPECT_EQ(settings.quality.minimum, defaults.quality.minimum);
        EXPECT_EQ(settings.quality.maximum, defaults.quality.maximum);
        EXPECT_EQ(settings.onColor, defaults.onColor);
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

// A save keeps what else the file held, and replaces a file it cannot read.
TEST_F(KeyFile, SaveKeepsOtherContentAndMendsBrokenFiles)
{
    write("# my notes\n[Taluvex]\nZoom=30\n\n[Mine]\nkey=value\n");
    SaverSettings settings;
    settings.quality.value = 55;
    std::string error;
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error)) << error;
    const std::string kept = text();
    EXPECT_NE(kept.find("# my notes"), std::string::npos) << kept;
    EXPECT_NE(kept.find("[Mine]\nkey=value"), std::string::npos) << kept;
    EXPECT_NE(kept.find("Zoom=80"), std::string::npos) << kept;

    write("[Taluvex\n");
    ASSERT_TRUE(saveKeyFile(path.c_str(), settings, error)) << error;
    SaverSettings loaded;
    std::string warnings;
    EXPECT_EQ(load(loaded, warnings), 0) << warnings;
    EXPECT_EQ(loaded.quality.value, 55);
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

// The path follows XDG_CONFIG_HOME, else HOME's .config.
TEST(KeyFilePath, FollowsTheConfigurationFolder)
{
    const std::string path = keyFilePath();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string base = config && *config ? config : std::string(std::getenv("HOME")) + "/.config";
    EXPECT_EQ(path, base + "/taluvex/taluvex.conf");
}

} // namespace
