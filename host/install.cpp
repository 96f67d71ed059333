// Owns the edits of xscreensaver's programs list: finding the resource among the file's lines, its
// entries and the program each runs, the line the saver's entry takes, and the lines taken out again.
#include "host/install.h"

#include <cctype>
#include <cstring>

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

// Whether a command runs the saver: its program, on the PATH or by its path, is ours.
static bool runsSaver(const std::string& command)
{
    const std::string program = command.substr(0, command.find_first_of(" \t"));
    const size_t slash = program.rfind('/');
    return program.substr(slash == std::string::npos ? 0 : slash + 1) == TALUVEX_PROGRAM;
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

bool programsFileOfSystem(const std::string& system, std::string& file, std::string& error)
{
    ProgramsList list;
    bool found = false;
    if (!findList(system, list, found, error))
        return false;
    if (!found) {
        error = "the system's defaults hold no programs list";
        return false;
    }
    file = kFileHeader;
    file += "programs:";
    file += system.substr(list.value, list.lines.back().end - list.value);
    file += "\n";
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
        std::string fresh;
        if (!programsFileOfSystem(system, fresh, error))
            return ProgramsRefused;
        std::string withList = file;
        if (!withList.empty() && withList.back() != '\n')
            withList += '\n';
        withList += fresh.substr(std::strlen(kFileHeader));
        return programsAdd(withList, "", result, place, error) == ProgramsRefused ? ProgramsRefused : ProgramsChanged;
    }
    for (size_t i = 0; i < commands.size(); i++) {
        if (runsSaver(commands[i])) {
            place = static_cast<int>(i) + 1;
            result = file;
            return ProgramsUnchanged;
        }
    }
    // The last line goes on to the new one: after a \n it needs only the backslash, after an entry
    // without one both.
    const TextLine& last = list.lines.back();
    const std::string value = listValue(file, list);
    size_t end = value.size();
    while (end > 0 && isBlank(value[end - 1]))
        end--;
    const bool ended = end == 0 || (end >= 2 && value.compare(end - 2, 2, "\\n") == 0);
    char entry[128];
    std::snprintf(entry, sizeof entry, kEntryLine, kProgramsEntry);
    result = file.substr(0, last.end);
    if (!last.continues)
        result += ended ? "\\" : "\\n\\";
    result += "\n";
    result += entry;
    result += "\n";
    if (last.end < file.size())
        result += file.substr(last.end + 1);
    place = static_cast<int>(commands.size()) + 1;
    return ProgramsChanged;
}

ProgramsEdit programsRemove(const std::string& file, std::string& result, std::string& error)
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
    // The lines kept, the last of them no longer continued when the list's last line went.
    result = file.substr(0, list.lines.front().begin);
    size_t keptLast = 0;
    for (size_t i = 0; i < list.lines.size(); i++) {
        if (!ours[i])
            keptLast = i;
    }
    for (size_t i = 0; i <= keptLast; i++) {
        if (ours[i])
            continue;
        const TextLine& line = list.lines[i];
        const bool uncontinue = i == keptLast && line.continues && !list.lines.back().continues;
        result += file.substr(line.begin, line.end - line.begin - (uncontinue ? 1 : 0));
        result += "\n";
    }
    const size_t after = list.lines.back().end;
    if (after < file.size())
        result += file.substr(after + 1);
    else if (!result.empty())
        result.pop_back();
    return ProgramsChanged;
}

std::string autostartEntry(int64_t idleSeconds)
{
    const std::string seconds = std::to_string(idleSeconds);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" TALUVEX_NAME "\n"
           "Comment=Shows the " TALUVEX_NAME " screen saver after "
           + seconds
           + " seconds without input\n"
             "Exec=" TALUVEX_PROGRAM " --idle "
           + seconds
           + "\n"
             "TryExec=" TALUVEX_PROGRAM "\n"
             "NoDisplay=true\n"
             "X-GNOME-Autostart-enabled=true\n";
}

bool waylandSession(const char* sessionType, const char* waylandDisplay)
{
    return (sessionType && !std::strcmp(sessionType, "wayland")) || (waylandDisplay && *waylandDisplay);
}
