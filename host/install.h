// Putting the saver in the user's list of xscreensaver programs and taking it out again, as
// `taluvex --install` and `--uninstall` do. The list is the programs resource of ~/.xscreensaver (the
// system's defaults hold it while the user has no file): entries separated by \n escapes, one to a
// continued line as xscreensaver writes them. An edit changes only the list's own lines; every other
// byte of the file is kept.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "resources/product.h"

constexpr const char* kProgramsFileName = ".xscreensaver";        // the user's file, in the home folder
constexpr const char* kProgramsEntry = TALUVEX_PROGRAM " --root"; // the command of the entry added
constexpr int kProgramsFileMaxBytes = 1 << 20;                    // a larger file is left alone

// What an edit of the user's file came to.
enum ProgramsEdit {
    ProgramsChanged,   // the text was edited
    ProgramsUnchanged, // nothing to do: the entry was there already, or there was none to take out
    ProgramsRefused,   // the text is not one this edit can be sure of; error says why
};

bool programsCommands(
    const std::string& text, std::vector<std::string>& commands,
    std::string& error); // the commands of the list in text, in order (no list: none); false when it cannot be read
bool programsFileOfSystem(
    const std::string& system, std::string& file,
    std::string& error); // the file a user without one starts from: a header and the list of the system's defaults
ProgramsEdit programsAdd(
    const std::string& file, const std::string& system, std::string& result, int& place,
    std::string&
        error); // the saver's entry after the list's last one (a file without a list gets the system's first); place is its number in the list, from 1
ProgramsEdit programsRemove(
    const std::string& file, std::string& result,
    std::string& error); // every entry that runs the saver taken out; the lines install added go as they came
int installCommand(
    bool adding,
    FILE* out); // --install (adding) or --uninstall on the user's file, saying what it did; the exit status (platform)
