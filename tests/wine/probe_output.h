// Console output of the Wine test helpers: bytes as they are, UTF-16 text as quoted UTF-8.
#pragma once

#include <cstddef>

void printOut(const char* format, ...);          // a formatted line part, written as writeOut does
void printWide(const wchar_t* text, int length); // UTF-16 text as UTF-8 in double quotes
int failWith(const char* message);               // "PROGRAM.exe: message" on standard error; returns 1
