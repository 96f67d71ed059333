// Owns the rule that fits the watcher's idle time to the desktop's blank, and the words that say
// which time was chosen and why.
#include "host/blank.h"

#include <cstdio>

#include "resources/product.h"

// The last branch stays above zero only while kShortBlank is larger than kBlankLead, so change
// those two together.
int64_t idleTimeBefore(int64_t blankSeconds)
{
    if (blankSeconds <= 0)
        return kIdleWithoutBlank;
    // Integer halving would turn a blank of 1 s into 0, so the result is held at 1 or more.
    if (blankSeconds < kShortBlank)
        return blankSeconds / 2 > 0 ? blankSeconds / 2 : 1;
    return blankSeconds - kBlankLead;
}

// A positive given wins, then a known blank, then the fallback; givenBy is read only in the first
// case, and blank may be null.
int64_t idleTimeChosen(int64_t given, const char* givenBy, const DesktopBlank* blank, std::string& why,
                       std::string& warning)
{
    // snprintf cuts longer text to 255 characters and a terminator, so a long setting shortens the
    // message.
    char line[256];
    warning.clear();
    if (given > 0) {
        std::snprintf(line, sizeof line, "%lld s, %s", static_cast<long long>(given), givenBy);
        why = line;
        // Equality counts too: with a blank at 600 s, a given 600 warns and 599 does not.
        if (blank && blank->seconds > 0 && given >= blank->seconds) {
            std::snprintf(
                line, sizeof line,
                "%s blanks the screen after %lld s without input (%s), before " TALUVEX_NAME " would show after %lld s",
                blank->desktop, static_cast<long long>(blank->seconds), blank->setting, static_cast<long long>(given));
            warning = line;
        }
        return given;
    }
    if (!blank) {
        std::snprintf(line, sizeof line, "%lld s, as this desktop's own blank time is not known",
                      static_cast<long long>(kIdleWithoutBlank));
        why = line;
        return kIdleWithoutBlank;
    }
    const int64_t chosen = idleTimeBefore(blank->seconds);
    // These tests must mirror the branches of idleTimeBefore, or the words would explain a
    // different rule from the one that gave chosen.
    if (blank->seconds <= 0)
        std::snprintf(line, sizeof line, "%lld s, as %s never blanks the screen (%s)", static_cast<long long>(chosen),
                      blank->desktop, blank->setting);
    else if (blank->seconds < kShortBlank)
        std::snprintf(line, sizeof line, "%lld s, half of the %lld s after which %s blanks the screen (%s)",
                      static_cast<long long>(chosen), static_cast<long long>(blank->seconds), blank->desktop,
                      blank->setting);
    else
        std::snprintf(line, sizeof line, "%lld s, %lld s before %s blanks the screen after %lld s (%s)",
                      static_cast<long long>(chosen), static_cast<long long>(kBlankLead), blank->desktop,
                      static_cast<long long>(blank->seconds), blank->setting);
    why = line;
    return chosen;
}
