// Owns the edits of xscreensaver's programs list: finding the resource among the file's lines, its
// entries and the program each runs, the line the saver's entry takes, and the lines taken out again.
#include "host/install.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "host/options.h"

// One line of the file: where it begins and ends, its newline not included.
struct TextLine {
    size_t begin, end;
    bool continues; // it ends in a backslash that joins the next line to it
};

// The programs resource: its lines, the first one holding the name and the colon.
struct ProgramsList {
    std::vector<TextLine> lines;
    size_t value; // where the value begins on the first line, just after the colon
};

static const char kEntryLine[] = "\t\t\t\t%s\t\t\t\t    \\n"; // how xscreensaver lays out an entry on its line
static const char kEntrySeparator[] = "\\n"; // before the entry on its line, when the entry above it had none
// The line above the system's list that --install puts in a file without a list.
static const char kListMark[] =
    "# The system's programs list, added by " TALUVEX_PROGRAM " --install; --uninstall takes it out again.";
static const char kFileHeader[] =
    "# XScreenSaver Preferences File\n"
    "# Written by " TALUVEX_PROGRAM " --install: the system's programs list with " TALUVEX_NAME " added. The other\n"
    "# settings are the system's defaults until xscreensaver-settings writes them here.\n"
    "\n";

static bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

static std::vector<TextLine> splitLines(const std::string& text)
{
    std::vector<TextLine> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        size_t slashes = 0;
        while (slashes < end - begin && text[end - 1 - slashes] == '\\')
            slashes++;
        lines.push_back({begin, end, slashes % 2 == 1});
        begin = end + 1;
    }
    return lines;
}

// Where the value of a line naming the programs resource begins, or npos: the name as a user's file
// writes it (programs:) or as the defaults do (*programs:, XScreenSaver.programs:).
static size_t programsValue(const std::string& text, const TextLine& line)
{
    size_t at = line.begin;
    while (at < line.end && isBlank(text[at]))
        at++;
    static const char* const kPrefixes[] = {"XScreenSaver.", "XScreenSaver*", "*", ".", ""};
    for (const char* prefix : kPrefixes) {
        const size_t length = std::strlen(prefix);
        if (text.compare(at, length, prefix) != 0 || text.compare(at + length, 8, "programs") != 0)
            continue;
        size_t colon = at + length + 8;
        while (colon < line.end && isBlank(text[colon]))
            colon++;
        return colon < line.end && text[colon] == ':' ? colon + 1 : std::string::npos;
    }
    return std::string::npos;
}

// Finds the list; false, with why, when the text cannot be read as resources or names it twice.
static bool findList(const std::string& text, ProgramsList& list, bool& found, std::string& error)
{
    found = false;
    if (text.find('\0') != std::string::npos) {
        error = "it holds a NUL byte, which no resource file does";
        return false;
    }
    const std::vector<TextLine> lines = splitLines(text);
    for (size_t i = 0; i < lines.size(); i++) {
        const size_t value = programsValue(text, lines[i]);
        size_t last = i;
        while (last + 1 < lines.size() && lines[last].continues)
            last++;
        if (value != std::string::npos) {
            if (found) {
                error = "it names the programs list twice";
                return false;
            }
            found = true;
            list.lines.assign(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(last) + 1);
            list.value = value;
        }
        i = last;
    }
    return true;
}

// The part of a line that belongs to the value, without the backslash that continues it.
static std::string lineValue(const std::string& text, const ProgramsList& list, size_t index)
{
    const TextLine& line = list.lines[index];
    const size_t begin = index == 0 ? list.value : line.begin;
    return text.substr(begin, line.end - begin - (line.continues ? 1 : 0));
}

static std::string trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (isBlank(text[begin]) || text[begin] == '\n'))
        begin++;
    while (end > begin && (isBlank(text[end - 1]) || text[end - 1] == '\n'))
        end--;
    return text.substr(begin, end - begin);
}

// The entries of a stretch of the value: the text between \n escapes, blank ones left out.
static std::vector<std::string> entriesOf(const std::string& value)
{
    std::vector<std::string> entries;
    size_t begin = 0;
    while (true) {
        const size_t escape = value.find("\\n", begin);
        const std::string entry =
            trimmed(value.substr(begin, escape == std::string::npos ? std::string::npos : escape - begin));
        if (!entry.empty())
            entries.push_back(entry);
        if (escape == std::string::npos)
            return entries;
        begin = escape + 2;
    }
}

// An entry's command: after the mark of a disabled entry (-), the visual (GL:) and the quoted name.
static bool entryCommand(const std::string& entry, std::string& command, std::string& error)
{
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < entry.size() && isBlank(entry[at]))
            at++;
    };
    if (at < entry.size() && entry[at] == '-')
        at++;
    skipBlanks();
    size_t word = at;
    while (word < entry.size()
           && (std::isalnum(static_cast<unsigned char>(entry[word])) || entry[word] == '-' || entry[word] == '_'))
        word++;
    if (word > at && word < entry.size() && entry[word] == ':')
        at = word + 1;
    skipBlanks();
    if (at < entry.size() && entry[at] == '"') {
        const size_t close = entry.find('"', at + 1);
        if (close == std::string::npos) {
            error = "an entry's name has no closing quote: " + entry;
            return false;
        }
        at = close + 1;
    }
    skipBlanks();
    command = entry.substr(at);
    return true;
}

static std::string baseName(const std::string& program)
{
    const size_t slash = program.rfind('/');
    return program.substr(slash == std::string::npos ? 0 : slash + 1);
}

// Whether a command runs the saver: its program, on the PATH or by its path, is ours, also after
// variables set for it by the shell or by env (with env's options).
static bool runsSaver(const std::string& command)
{
    bool afterEnv = false;
    for (size_t at = 0; at < command.size();) {
        const size_t end = std::min(command.find_first_of(" \t", at), command.size());
        const std::string word = command.substr(at, end - at);
        at = command.find_first_not_of(" \t", end);
        at = at == std::string::npos ? command.size() : at;
        if (word.empty())
            continue;
        const size_t equals = word.find('=');
        const bool assignment = equals != std::string::npos && equals > 0 && word.find('/') > equals;
        if (assignment || (afterEnv && word[0] == '-'))
            continue;
        if (!afterEnv && baseName(word) == "env") {
            afterEnv = true;
            continue;
        }
        return baseName(word) == TALUVEX_PROGRAM;
    }
    return false;
}

// The whole value of the list, its lines joined.
static std::string listValue(const std::string& text, const ProgramsList& list)
{
    std::string value;
    for (size_t i = 0; i < list.lines.size(); i++)
        value += lineValue(text, list, i);
    return value;
}

// Finds the list and reads its commands; false, with why, when the text cannot be read.
static bool readList(const std::string& text, ProgramsList& list, bool& found, std::vector<std::string>& commands,
                     std::string& error)
{
    commands.clear();
    if (!findList(text, list, found, error))
        return false;
    for (size_t i = 0; found && i < list.lines.size(); i++) {
        if (text.find('\r', list.lines[i].begin) < list.lines[i].end) {
            error = "its programs list has lines ending in CR LF, which xscreensaver does not read as one list";
            return false;
        }
    }
    for (const std::string& entry : entriesOf(found ? listValue(text, list) : "")) {
        std::string command;
        if (!entryCommand(entry, command, error))
            return false;
        commands.push_back(command);
    }
    return true;
}

bool programsCommands(const std::string& text, std::vector<std::string>& commands, std::string& error)
{
    ProgramsList list;
    bool found = false;
    return readList(text, list, found, commands, error);
}

// The system's list as a user's file writes it: the name, then the system's value as it is, no newline.
static bool systemList(const std::string& system, std::string& lines, std::string& error)
{
    ProgramsList list;
    bool found = false;
    if (!findList(system, list, found, error))
        return false;
    if (!found) {
        error = "the system's defaults hold no programs list";
        return false;
    }
    lines = "programs:" + system.substr(list.value, list.lines.back().end - list.value);
    return true;
}

bool programsFileOfSystem(const std::string& system, std::string& file, std::string& error)
{
    std::string lines;
    if (!systemList(system, lines, error))
        return false;
    file = kFileHeader + lines + "\n";
    return true;
}

// The file with the system's list after its last line, below the mark; a file without a newline at
// its end gets one before the mark and none after the list, so that taking the two out gives it back.
static bool withSystemList(const std::string& file, const std::string& system, std::string& result, std::string& error)
{
    std::string lines;
    if (!systemList(system, lines, error))
        return false;
    const std::vector<TextLine> fileLines = splitLines(file);
    if (!fileLines.empty() && fileLines.back().continues) {
        error = "its last line ends in a backslash, which would join the programs list to it";
        return false;
    }
    const bool open = !file.empty() && file.back() != '\n';
    result = file + (open ? "\n" : "") + kListMark + "\n" + lines + (open ? "" : "\n");
    return true;
}

ProgramsEdit programsAdd(const std::string& file, const std::string& system, std::string& result, int& place,
                         std::string& error)
{
    std::vector<std::string> commands;
    ProgramsList list;
    bool found = false;
    if (!readList(file, list, found, commands, error))
        return ProgramsRefused;
    if (!found) {
        // The daemon reads the system's list while the file names none: that list goes in first.
        std::string withList;
        if (!withSystemList(file, system, withList, error))
            return ProgramsRefused;
        return programsAdd(withList, "", result, place, error) == ProgramsRefused ? ProgramsRefused : ProgramsChanged;
    }
    for (size_t i = 0; i < commands.size(); i++) {
        if (runsSaver(commands[i])) {
            place = static_cast<int>(i) + 1;
            result = file;
            return ProgramsUnchanged;
        }
    }
    // The entry's line goes after the list's last one, which it continues. After a \n that line needs
    // only the backslash; after an entry without one the entry's line starts with it. A list that runs
    // into the end of the file goes on running into it. What followed the last line follows the entry.
    const TextLine& last = list.lines.back();
    const std::string value = listValue(file, list);
    size_t end = value.size();
    while (end > 0 && isBlank(value[end - 1]))
        end--;
    const bool ended = end == 0 || (end >= 2 && value.compare(end - 2, 2, "\\n") == 0);
    char entry[128];
    std::snprintf(entry, sizeof entry, kEntryLine, kProgramsEntry);
    result = file.substr(0, last.end);
    result += last.continues ? "\n" : "\\\n";
    result += ended ? "" : kEntrySeparator;
    result += entry;
    result += last.continues ? "\\" : "";
    result += file.substr(last.end);
    if (result.size() > static_cast<size_t>(kProgramsFileMaxBytes)) {
        error = "the entry would make it larger than " + std::to_string(kProgramsFileMaxBytes)
                + " bytes, more than is read";
        return ProgramsRefused;
    }
    place = static_cast<int>(commands.size()) + 1;
    return ProgramsChanged;
}

// The system's list below the mark that --install put in a file without a list, taken out with the
// mark while the list is the system's as it is, and the newline before the mark when none followed the list.
static std::string withoutSystemList(const std::string& file, const std::string& system)
{
    ProgramsList list;
    bool found = false;
    std::string lines, error;
    if (!findList(file, list, found, error) || !found || !systemList(system, lines, error))
        return file;
    const size_t begin = list.lines.front().begin, end = list.lines.back().end;
    const size_t markLength = std::strlen(kListMark);
    if (begin < markLength + 1
        || file.compare(begin - markLength - 1, markLength + 1, kListMark + std::string("\n")) != 0)
        return file;
    const size_t mark = begin - markLength - 1;
    if ((mark > 0 && file[mark - 1] != '\n') || file.compare(begin, end - begin, lines) != 0)
        return file;
    if (end < file.size())
        return file.substr(0, mark) + file.substr(end + 1);
    return file.substr(0, mark > 0 ? mark - 1 : 0);
}

ProgramsEdit programsRemove(const std::string& file, const std::string& system, std::string& result, std::string& error)
{
    std::vector<std::string> commands;
    ProgramsList list;
    bool found = false;
    if (!readList(file, list, found, commands, error))
        return ProgramsRefused;
    std::vector<bool> ours(list.lines.size(), false);
    bool any = false;
    for (size_t i = 0; found && i < list.lines.size(); i++) {
        const std::vector<std::string> entries = entriesOf(lineValue(file, list, i));
        for (const std::string& entry : entries) {
            std::string command;
            entryCommand(entry, command, error);
            if (!runsSaver(command))
                continue;
            if (entries.size() > 1 || i == 0) {
                error = "its entry shares a line with " + std::string(i == 0 ? "the list's name" : "another entry")
                        + "; take it out by hand";
                return ProgramsRefused;
            }
            ours[i] = true;
            any = true;
        }
    }
    if (!any) {
        result = file;
        return ProgramsUnchanged;
    }
    // Each line of the saver goes with the newline before it. A kept line loses the backslash that
    // continued it onto the list's last line when that went and did not continue itself, and gains the
    // \n that a line taken out from above another entry began with.
    const size_t keptLast = static_cast<size_t>(std::find(ours.rbegin(), ours.rend(), false).base() - ours.begin()) - 1;
    const bool uncontinue = ours.back() && !list.lines.back().continues;
    result = file.substr(0, list.lines.front().begin);
    for (size_t i = 0; i < list.lines.size(); i++) {
        if (ours[i])
            continue;
        const TextLine& line = list.lines[i];
        std::string kept = file.substr(line.begin, line.end - line.begin);
        const bool separatorWent = i + 1 < list.lines.size() && ours[i + 1] && i + 1 < keptLast
                                   && file.compare(list.lines[i + 1].begin, 2, kEntrySeparator) == 0;
        if (separatorWent && line.continues)
            kept.insert(kept.size() - 1, kEntrySeparator);
        if (i == keptLast && uncontinue && line.continues)
            kept.pop_back();
        result += (i > 0 ? "\n" : "") + kept;
    }
    result += file.substr(list.lines.back().end);
    result = withoutSystemList(result, system);
    return ProgramsChanged;
}

// The entry's text around the idle word and the comment on it; without the mark, as --install
// wrote it before it marked its entries.
static std::string entryText(const std::string& comment, const std::string& idle)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" TALUVEX_NAME "\n"
           "Comment=Shows the " TALUVEX_NAME " screen saver "
           + comment
           + "\n"
             "Exec=" TALUVEX_PROGRAM " --idle "
           + idle
           + "\n"
             "TryExec=" TALUVEX_PROGRAM "\n"
             "NoDisplay=true\n"
             "X-GNOME-Autostart-enabled=true\n";
}

std::string autostartEntry()
{
    return entryText("once the session has been idle for the time that fits the desktop", kIdleFitting) + kAutostartMark
           + "\n";
}

// An earlier --install wrote the watcher's time into the entry, marked or not.
AutostartKind autostartKind(const std::string& entry)
{
    if (entry == autostartEntry())
        return AutostartOurs;
    static const char kExec[] = "\nExec=" TALUVEX_PROGRAM " --idle ";
    const size_t exec = entry.find(kExec);
    if (exec != std::string::npos) {
        const char* digits = entry.c_str() + exec + std::strlen(kExec);
        char* end = nullptr;
        const long long seconds = std::strtoll(digits, &end, 10);
        const std::string number = std::to_string(seconds);
        const std::string earlier =
            end != digits && seconds > 0 ? entryText("after " + number + " seconds without input", number) : "";
        if (!earlier.empty() && (entry == earlier || entry == earlier + kAutostartMark + "\n"))
            return AutostartOurs;
    }
    return entry.find("\n" + std::string(kAutostartMark) + "\n") != std::string::npos ? AutostartEdited
                                                                                      : AutostartStranger;
}

bool waylandSession(const char* sessionType, const char* waylandDisplay)
{
    return (sessionType && !std::strcmp(sessionType, "wayland")) || (waylandDisplay && *waylandDisplay);
}
