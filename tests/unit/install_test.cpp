// The edits of xscreensaver's programs list: the entry added after the last one and nothing else
// changed, a second add a no-op, a remove that gives the text back byte for byte, and texts that
// cannot be read left alone.
#include <gtest/gtest.h>

#include "host/install.h"

// A system's defaults as Debian lays them out: other resources around the list, a disabled entry,
// a visual, a named entry.
static const char kSystem[] = "! app-defaults\n"
                              "*timeout:\t\t0:10:00\n"
                              "*programs:\t\t\t\t\t\t\t\t      \\\n"
                              "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                              "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                              "  \"Blit Spin\"  blitspin --root\t\t\t    \\n\\\n"
                              "\t\t\t\tgreynetic --root\t\t\t    \\n\n"
                              "\n"
                              "*pointerHysteresis:\t10\n";

static const char kEntry[] = "\t\t\t\ttaluvex --root\t\t\t\t    \\n";

static std::vector<std::string> commandsOf(const std::string& text)
{
    std::vector<std::string> commands;
    std::string error;
    EXPECT_TRUE(programsCommands(text, commands, error)) << error;
    return commands;
}

TEST(Install, ListsTheCommandsWithoutMarksVisualsOrNames)
{
    const std::vector<std::string> expected = {"maze --root", "superquadrics --root", "blitspin --root",
                                               "greynetic --root"};
    EXPECT_EQ(commandsOf(kSystem), expected);
}

// A user without a file starts from the system's list: every hack of it, in order, then ours.
TEST(Install, AFreshFileHoldsTheSystemsListThenTheSaver)
{
    std::string fresh, result, error;
    ASSERT_TRUE(programsFileOfSystem(kSystem, fresh, error)) << error;
    EXPECT_EQ(fresh.find("timeout"), std::string::npos);
    int place = 0;
    ASSERT_EQ(programsAdd(fresh, kSystem, result, place, error), ProgramsChanged) << error;
    std::vector<std::string> expected = commandsOf(kSystem);
    expected.push_back(kProgramsEntry);
    EXPECT_EQ(commandsOf(result), expected);
    EXPECT_EQ(place, 5);
}

// Each user file: what it holds, and what it holds with the entry added.
struct AddCase {
    const char* name;
    const char* file;
    const char* added;
    int place;
    bool exact; // the remove gives the file back byte for byte (not where the add gave the last entry its \n)
};

static const AddCase kAddCases[] = {
    {"last entry with its escape", "# mine\nprograms:\t\\\n  maze --root  \\n\\\n  xjack --root  \\n\nmode:\tone\n",
     "# mine\nprograms:\t\\\n  maze --root  \\n\\\n  xjack --root  \\n\\\n%s\nmode:\tone\n", 3, true},
    {"last entry without one", "programs: \\\n  maze --root\nlock: False\n",
     "programs: \\\n  maze --root\\n\\\n%s\nlock: False\n", 2, false},
    {"list on the name's line, no newline at the end", "programs: maze --root \\n", "programs: maze --root \\n\\\n%s\n",
     2, false},
    {"empty list", "lock: True\nprograms:\nmode: one\n", "lock: True\nprograms:\\\n%s\nmode: one\n", 1, true},
    {"list running into the end", "programs: \\\n  maze --root \\n\\\n", "programs: \\\n  maze --root \\n\\\n%s\n", 2,
     false},
};

class InstallAdd : public testing::TestWithParam<AddCase> { };

TEST_P(InstallAdd, AddsOneLineAndKeepsEveryOtherByteThenRemovesIt)
{
    const AddCase& test = GetParam();
    char expected[512];
    std::snprintf(expected, sizeof expected, test.added, kEntry);
    std::string result, again, removed, error;
    int place = 0;
    ASSERT_EQ(programsAdd(test.file, kSystem, result, place, error), ProgramsChanged) << error;
    EXPECT_EQ(result, expected);
    EXPECT_EQ(place, test.place);
    ASSERT_EQ(programsAdd(result, kSystem, again, place, error), ProgramsUnchanged) << error;
    EXPECT_EQ(again, result);
    EXPECT_EQ(place, test.place);
    ASSERT_EQ(programsRemove(result, removed, error), ProgramsChanged) << error;
    if (test.exact) {
        EXPECT_EQ(removed, test.file);
    }
    EXPECT_EQ(commandsOf(removed), commandsOf(test.file));
}

INSTANTIATE_TEST_SUITE_P(Files, InstallAdd, testing::ValuesIn(kAddCases),
                         [](const testing::TestParamInfo<AddCase>& param) {
                             std::string name;
                             for (const char* c = param.param.name; *c; c++)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A file with settings but no list gets the system's list, at its end, before the entry.
TEST(Install, AFileWithoutAListGetsTheSystemsFirst)
{
    const std::string file = "timeout:\t0:05:00\nlock:\t\tTrue";
    std::string result, error;
    int place = 0;
    ASSERT_EQ(programsAdd(file, kSystem, result, place, error), ProgramsChanged) << error;
    EXPECT_EQ(result.compare(0, file.size() + 1, file + "\n"), 0);
    std::vector<std::string> expected = commandsOf(kSystem);
    expected.push_back(kProgramsEntry);
    EXPECT_EQ(commandsOf(result), expected);
    EXPECT_EQ(place, 5);
}

// An entry of the saver already there, by any path or disabled, counts as added; all of them go.
TEST(Install, FindsTheSaverByItsProgramAndTakesOutEveryEntryOfIt)
{
    const std::string file =
        "programs:\t\\\n  maze --root \\n\\\n- \"Mine\" /opt/bin/taluvex --root --quality 300 \\n\\\n"
        "  xjack --root \\n\\\n  taluvex \\n\nmode: one\n";
    std::string result, error;
    int place = 0;
    ASSERT_EQ(programsAdd(file, kSystem, result, place, error), ProgramsUnchanged);
    EXPECT_EQ(place, 2);
    ASSERT_EQ(programsRemove(file, result, error), ProgramsChanged) << error;
    EXPECT_EQ(result, "programs:\t\\\n  maze --root \\n\\\n  xjack --root \\n\nmode: one\n");
    EXPECT_EQ(programsRemove(result, result, error), ProgramsUnchanged);
    EXPECT_EQ(programsRemove("lock: True\n", result, error), ProgramsUnchanged);
    // A program merely named like it is not it.
    ASSERT_EQ(programsAdd("programs: taluvex-render --root \\n\n", kSystem, result, place, error), ProgramsChanged);
    EXPECT_EQ(place, 2);
}

// Texts this edit cannot be sure of: nothing comes out, and error says why.
TEST(Install, RefusesWhatItCannotReadAndSaysWhy)
{
    const struct {
        std::string file;
        const char* why;
    } cases[] = {
        {std::string("programs: maze\0 --root\n", 24), "NUL"},
        {"programs: maze --root \\n\nprograms: xjack \\n\n", "twice"},
        {"programs: \\\n  \"Maze maze --root \\n\n", "quote"},
    };
    for (const auto& test : cases) {
        std::string result, error;
        int place = 0;
        EXPECT_EQ(programsAdd(test.file, kSystem, result, place, error), ProgramsRefused) << test.why;
        EXPECT_NE(error.find(test.why), std::string::npos) << error;
        error.clear();
        EXPECT_EQ(programsRemove(test.file, result, error), ProgramsRefused) << test.why;
        EXPECT_NE(error.find(test.why), std::string::npos) << error;
    }
    std::string result, error;
    int place = 0;
    EXPECT_EQ(programsAdd("lock: True\n", "*timeout: 0:10:00\n", result, place, error), ProgramsRefused);
    EXPECT_NE(error.find("no programs list"), std::string::npos) << error;
    // An entry that shares its line is not taken out, so that nothing else goes with it.
    EXPECT_EQ(programsRemove("programs: \\\n maze --root \\n taluvex --root \\n\n", result, error), ProgramsRefused);
    EXPECT_NE(error.find("by hand"), std::string::npos) << error;
}

// The autostart entry runs the watcher from the PATH with the time given, and is an application's.
TEST(Install, TheAutostartEntryRunsTheWatcher)
{
    const std::string entry = autostartEntry(300);
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char* line : {"\nType=Application\n", "\nExec=taluvex --idle 300\n", "\nTryExec=taluvex\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
}

TEST(Install, AWaylandSessionByItsTypeOrItsDisplay)
{
    const struct {
        const char* type;
        const char* display;
        bool wayland;
    } cases[] = {{"wayland", nullptr, true}, {nullptr, "wayland-0", true}, {"x11", "wayland-1", true},
                 {"x11", nullptr, false},    {"tty", "", false},           {nullptr, nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(waylandSession(c.type, c.display), c.wayland)
            << (c.type ? c.type : "-") << " " << (c.display ? c.display : "-");
}
