// A frame file in the making: a new file beside the final one, made exclusively under a name of its
// own, renamed into place when complete, and removed when the program is interrupted before that.
#pragma once

#include <cstdio>

// A new file in finalPath's folder, never through a link; null when none can be made.
FILE* scratchCreate(const char* finalPath);
bool scratchCommit(FILE* file, const char* finalPath); // closes it and renames it to finalPath; false removes it
void scratchDiscard(FILE* file);                       // closes and removes it
void scratchRemoveOnInterrupt(); // a signal that would end the program (SIGINT, SIGTERM, SIGHUP, SIGPIPE...; a console Ctrl-C on Windows) removes the file in the making, then ends it as it would; a write beyond the file-size limit just fails
