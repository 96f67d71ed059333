// The edits of xscreensaver's programs list: the entry added after the last one and nothing else
// changed, a second add a no-op, a remove that gives the text back byte for byte, and texts that
// cannot be read left alone.
#include <gtest/gtest.h>

#include <cstring>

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
};

static const AddCase kAddCases[] = {
    {"last entry with its escape", "# mine\nprograms:\t\\\n  maze --root  \\n\\\n  xjack --root  \\n\nmode:\tone\n",
     "# mine\nprograms:\t\\\n  maze --root  \\n\\\n  xjack --root  \\n\\\n%s\nmode:\tone\n", 3},
    {"last entry without one", "programs: \\\n  maze --root\nlock: False\n",
     "programs: \\\n  maze --root\\\n\\n%s\nlock: False\n", 2},
    {"last entry without one, no newline at the end", "programs: maze --root", "programs: maze --root\\\n\\n%s", 2},
    {"list on the name's line, no newline at the end", "programs: maze --root \\n", "programs: maze --root \\n\\\n%s",
     2},
    {"empty list", "lock: True\nprograms:\nmode: one\n", "lock: True\nprograms:\\\n%s\nmode: one\n", 1},
    {"empty list at the end", "programs:", "programs:\\\n%s", 1},
    {"list running into the end", "programs: \\\n  maze --root \\n\\\n", "programs: \\\n  maze --root \\n\\\n%s\\\n",
     2},
    {"list running into the end, no newline", "programs: \\\n  maze --root \\n\\",
     "programs: \\\n  maze --root \\n\\\n%s\\", 2},
    {"list ending in a lone backslash line", "programs: \\\n  maze --root \\n\\\n\\\n\nlock: False\n",
     "programs: \\\n  maze --root \\n\\\n\\\n\\\n%s\nlock: False\n", 2},
    {"blank lines in the list", "programs:\\\n  maze --root \\n\\\n\\\n\t\\\n  xjack --root \\n\n",
     "programs:\\\n  maze --root \\n\\\n\\\n\t\\\n  xjack --root \\n\\\n%s\n", 3},
    {"blanks after the last escape", "programs: \\\n  maze --root \\n  \t\n",
     "programs: \\\n  maze --root \\n  \t\\\n%s\n", 2},
    {"an entry over two lines, disabled", "programs: \\\n- GL: maze --root \\\n   --fast \\n\n# end\n",
     "programs: \\\n- GL: maze --root \\\n   --fast \\n\\\n%s\n# end\n", 2},
    {"the defaults' name", "*programs: maze --root \\n\n\n", "*programs: maze --root \\n\\\n%s\n\n", 2},
    {"the class's name", "XScreenSaver.programs:  maze \\n \\\n  xjack \\n\n",
     "XScreenSaver.programs:  maze \\n \\\n  xjack \\n\\\n%s\n", 3},
};

class InstallAdd : public testing::TestWithParam<AddCase> { };

// The add puts in one line (and a backslash), a second add is a no-op, and the remove gives the file
// back byte for byte.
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
    std::vector<std::string> commands = commandsOf(test.file);
    commands.push_back(kProgramsEntry);
    EXPECT_EQ(commandsOf(result), commands);
    ASSERT_EQ(programsAdd(result, kSystem, again, place, error), ProgramsUnchanged) << error;
    EXPECT_EQ(again, result);
    EXPECT_EQ(place, test.place);
    ASSERT_EQ(programsRemove(result, kSystem, removed, error), ProgramsChanged) << error;
    EXPECT_EQ(removed, test.file);
}

INSTANTIATE_TEST_SUITE_P(Files, InstallAdd, testing::ValuesIn(kAddCases),
                         [](const testing::TestParamInfo<AddCase>& param) {
                             std::string name;
                             for (const char* c = param.param.name; *c; c++)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A file without a list gets the system's below a line saying so, and the remove takes both out
// again: from an empty file, one ending in a newline and one without.
TEST(Install, TheSystemsListAddedToAFileWithoutOneGoesWithTheEntry)
{
    for (const std::string file : {"", "lock: True\n", "timeout:\t0:05:00\nlock:\t\tTrue", "# mine\n\n"}) {
        SCOPED_TRACE(file);
        std::string result, removed, error;
        int place = 0;
        ASSERT_EQ(programsAdd(file, kSystem, result, place, error), ProgramsChanged) << error;
        EXPECT_EQ(result.compare(0, file.size(), file), 0);
        std::vector<std::string> expected = commandsOf(kSystem);
        expected.push_back(kProgramsEntry);
        EXPECT_EQ(commandsOf(result), expected);
        EXPECT_EQ(place, 5);
        ASSERT_EQ(programsRemove(result, kSystem, removed, error), ProgramsChanged) << error;
        EXPECT_EQ(removed, file);
        // A list that is no longer the system's as it is stays, only the entry going.
        std::string other = kSystem;
        other.replace(other.find("maze"), 4, "xjack");
        ASSERT_EQ(programsRemove(result, other, removed, error), ProgramsChanged) << error;
        EXPECT_EQ(commandsOf(removed), commandsOf(kSystem));
    }
}

// A file whose lines end in a backslash joins what comes after; one with the list at the limit of the
// size read takes no entry that would make it larger.
TEST(Install, TheFileWithTheEntryIsNoLargerThanIsRead)
{
    std::string result, removed, error;
    int place = 0;
    EXPECT_EQ(programsAdd("lock: True\\\n", kSystem, result, place, error), ProgramsRefused);
    EXPECT_NE(error.find("backslash"), std::string::npos) << error;
    const std::string head = "programs: maze --root \\n\n# ";
    const size_t added = std::strlen(kEntry) + 2;
    const size_t fill = static_cast<size_t>(kProgramsFileMaxBytes) - head.size() - 1 - added;
    const std::string atLimit = head + std::string(fill, 'x') + "\n";
    ASSERT_EQ(programsAdd(atLimit, kSystem, result, place, error), ProgramsChanged) << error;
    EXPECT_EQ(result.size(), static_cast<size_t>(kProgramsFileMaxBytes));
    ASSERT_EQ(programsRemove(result, kSystem, removed, error), ProgramsChanged) << error;
    EXPECT_EQ(removed, atLimit);
    const std::string over = head + std::string(fill + 1, 'x') + "\n";
    EXPECT_EQ(programsAdd(over, kSystem, result, place, error), ProgramsRefused);
    EXPECT_NE(error.find("larger than " + std::to_string(kProgramsFileMaxBytes)), std::string::npos) << error;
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
    ASSERT_EQ(programsRemove(file, kSystem, result, error), ProgramsChanged) << error;
    EXPECT_EQ(result, "programs:\t\\\n  maze --root \\n\\\n  xjack --root \\n\nmode: one\n");
    EXPECT_EQ(programsRemove(result, kSystem, result, error), ProgramsUnchanged);
    EXPECT_EQ(programsRemove("lock: True\n", kSystem, result, error), ProgramsUnchanged);
    // Run by env or with variables set by the shell, it is still the saver; a program merely named
    // like it, or run by a program named like env, is not.
    for (const char* entry :
         {"env FOO=1 taluvex --root", "FOO=1 BAR=x /usr/bin/taluvex", "/usr/bin/env -i PATH=/bin taluvex"}) {
        ASSERT_EQ(
            programsAdd(std::string("programs: maze \\n\\\n  ") + entry + " \\n\n", kSystem, result, place, error),
            ProgramsUnchanged)
            << entry;
        EXPECT_EQ(place, 2) << entry;
    }
    for (const char* entry : {"taluvex-render --root", "envy taluvex", "env taluvex-render", "./x=1/taluvex2"}) {
        ASSERT_EQ(programsAdd(std::string("programs: ") + entry + " \\n\n", kSystem, result, place, error),
                  ProgramsChanged)
            << entry;
        EXPECT_EQ(place, 2) << entry;
    }
}

// An entry that --install put after one without its \n, which the user has since followed with another,
// leaves that \n behind when it goes, so that the two around it stay two.
TEST(Install, AnEntryTakenOutFromBetweenTwoKeepsThemApart)
{
    const std::string file = std::string("programs: \\\n  maze --root\\\n\\n") + kEntry + "\\\n  xjack --root \\n\n";
    std::string result, error;
    ASSERT_EQ(programsRemove(file, kSystem, result, error), ProgramsChanged) << error;
    EXPECT_EQ(result, "programs: \\\n  maze --root\\n\\\n  xjack --root \\n\n");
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
        {"programs: \\\r\n  maze --root \\n\\\r\n  xjack --root \\n\r\n", "CR LF"},
        {"lock: True\r\nprograms: maze --root \\n\r\n", "CR LF"},
    };
    for (const auto& test : cases) {
        std::string result, error;
        int place = 0;
        EXPECT_EQ(programsAdd(test.file, kSystem, result, place, error), ProgramsRefused) << test.why;
        EXPECT_NE(error.find(test.why), std::string::npos) << error;
        error.clear();
        EXPECT_EQ(programsRemove(test.file, kSystem, result, error), ProgramsRefused) << test.why;
        EXPECT_NE(error.find(test.why), std::string::npos) << error;
    }
    std::string result, error;
    int place = 0;
    EXPECT_EQ(programsAdd("lock: True\n", "*timeout: 0:10:00\n", result, place, error), ProgramsRefused);
    EXPECT_NE(error.find("no programs list"), std::string::npos) << error;
    // An entry that shares its line is not taken out, so that nothing else goes with it.
    EXPECT_EQ(programsRemove("programs: \\\n maze --root \\n taluvex --root \\n\n", kSystem, result, error),
              ProgramsRefused);
    EXPECT_NE(error.find("by hand"), std::string::npos) << error;
}

// The autostart entry runs the watcher from the PATH with the time that fits the desktop, and is an
// application's.
TEST(Install, TheAutostartEntryRunsTheWatcher)
{
    const std::string entry = autostartEntry();
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    for (const char* line : {"\nType=Application\n", "\nExec=taluvex --idle auto\n", "\nTryExec=taluvex\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line;
}

// The entries earlier versions of --install wrote, with the watcher's time in them.
std::string earlierEntry(const std::string& seconds, bool marked)
{
    return "[Desktop Entry]\nType=Application\nName=Taluvex\nComment=Shows the Taluvex screen saver after " + seconds
           + " seconds without input\nExec=taluvex --idle " + seconds
           + "\nTryExec=taluvex\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n"
           + (marked ? std::string(kAutostartMark) + "\n" : "");
}

// Only an entry just as --install writes it, or as an earlier one wrote it for any time, is its
// own; one bearing the mark but changed since is told apart from one that never bore it.
TEST(Install, TheAutostartEntryIsToldByItsMark)
{
    const std::string ours = autostartEntry();
    EXPECT_NE(ours.find(std::string("\n") + kAutostartMark + "\n"), std::string::npos);
    EXPECT_EQ(autostartKind(ours), AutostartOurs);
    for (const char* seconds : {"1", "300", "86400"}) {
        EXPECT_EQ(autostartKind(earlierEntry(seconds, true)), AutostartOurs) << seconds;
        EXPECT_EQ(autostartKind(earlierEntry(seconds, false)), AutostartOurs) << seconds;
        EXPECT_EQ(autostartKind(earlierEntry(seconds, false) + "# mine\n"), AutostartStranger) << seconds;
    }
    std::string edited = ours;
    edited.replace(edited.find("--idle auto"), 11, "--idle auto --quality 100");
    EXPECT_EQ(autostartKind(edited), AutostartEdited);
    EXPECT_EQ(autostartKind(ours + "# mine\n"), AutostartEdited);
    std::string unmarked = ours;
    unmarked.erase(unmarked.find(kAutostartMark), std::strlen(kAutostartMark) + 1);
    EXPECT_EQ(autostartKind(unmarked), AutostartStranger);
    EXPECT_EQ(autostartKind("[Desktop Entry]\nType=Application\nName=Mine\nExec=taluvex --idle 60\n"),
              AutostartStranger);
    EXPECT_EQ(autostartKind(""), AutostartStranger);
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
