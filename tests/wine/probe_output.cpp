// Console output shared by the Wine test helpers.
#include "tests/wine/probe_output.h"

#include <cstdarg>
#include <cstdio>

#include <windows.h>

// Raw bytes to standard output, with no text-mode translation.
static void writeOut(const char* text, size_t length)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}

void printOut(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    const int length = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needs, so a 1500-byte result is cut to the 1023
    // bytes that line holds; an empty result or an error writes nothing.
    if (length > 0)
        writeOut(line, static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1);
}

void printWide(const wchar_t* text, int length)
{
    char utf8[2048];
    // Text that needs more than 2048 bytes of UTF-8 makes this return 0, so it prints as an empty
    // pair of quotes.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, sizeof utf8, nullptr, nullptr);
    writeOut("\"", 1);
    writeOut(utf8, size > 0 ? static_cast<size_t>(size) : 0);
    writeOut("\"", 1);
}

int failWith(const char* message)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path cut to fit returns the full buffer size, so that length also falls back to "probe".
    const char* name = length > 0 && length < sizeof path ? path : "probe";
    for (const char* at = name; *at; at++)
        if (*at == '\\' || *at == '/')
            name = at + 1;
    std::fprintf(stderr, "%s: %s\n", name, message);
    return 1;
}
