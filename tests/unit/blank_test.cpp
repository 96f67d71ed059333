// The watcher's idle time against the desktop's blank: the rule, the words that say why, and KDE's
// screen locker file as KDE writes it.
#include <gtest/gtest.h>

#include "host/blank.h"

// With no blank (0 or less) the time is 600 s. From 240 s up it is 120 s before the blank, below
// that half of it, rounded down but at least 1: 239 gives 119, 240 gives 120 and 1 stays 1.
TEST(Blank, TheSaverComesBeforeTheBlank)
{
    const struct {
        int64_t blank, idle;
    } cases[] = {
        {0, 600},   {-5, 600},  {1, 1},     {2, 1},     {30, 15},     {239, 119},
        {240, 120}, {300, 180}, {600, 480}, {900, 780}, {3600, 3480},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idleTimeBefore(c.blank), c.idle) << c.blank;
}

// A time equal to the blank already warns, while 200 s against 300 s does not; either way the
// given time is returned unchanged.
TEST(Blank, AGivenTimeWinsAndIsWarnedOfAtOrPastTheBlank)
{
    const DesktopBlank gnome = {"GNOME", "idle-delay", 300};
    std::string why, warning;
    EXPECT_EQ(idleTimeChosen(200, "as stored", &gnome, why, warning), 200);
    EXPECT_EQ(why, "200 s, as stored");
    EXPECT_EQ(warning, "");
    EXPECT_EQ(idleTimeChosen(300, "as stored", &gnome, why, warning), 300);
    EXPECT_EQ(warning, "GNOME blanks the screen after 300 s without input (idle-delay), before Taluvex would show "
                       "after 300 s");
    const DesktopBlank never = {"GNOME", "idle-delay", 0};
    // The warning string still holds the text of the call before, so the empty result also shows
    // that each call clears it. A blank of 0 means never, so even 5000 s is not too late.
    EXPECT_EQ(idleTimeChosen(5000, "as stored", &never, why, warning), 5000);
    EXPECT_EQ(warning, "");
}

// A given time of 0 stands for none, so the desktop's blank decides and the source text "unused"
// must not turn up in the reason.
TEST(Blank, WithoutATimeOfItsOwnTheDesktopsSays)
{
    const struct {
        DesktopBlank blank;
        int64_t idle;
        const char* why;
    } cases[] = {
        {{"GNOME", "idle-delay", 300}, 180, "180 s, 120 s before GNOME blanks the screen after 300 s (idle-delay)"},
        {{"GNOME", "idle-delay", 30}, 15, "15 s, half of the 30 s after which GNOME blanks the screen (idle-delay)"},
        {{"KDE", "kscreenlockerrc Timeout", 0}, 600, "600 s, as KDE never blanks the screen (kscreenlockerrc Timeout)"},
    };
    for (const auto& c : cases) {
        std::string why, warning;
        EXPECT_EQ(idleTimeChosen(0, "unused", &c.blank, why, warning), c.idle);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(warning, "");
    }
    std::string why, warning;
    // A null desktop gives the same 600 s as one that never blanks, so only the reason tells the
    // two apart.
    EXPECT_EQ(idleTimeChosen(0, "unused", nullptr, why, warning), 600);
    EXPECT_EQ(why, "600 s, as this desktop's own blank time is not known");
}

// Timeout counts minutes, so 10 gives 600 s, and Autolock=false gives 0, the value for never,
// whatever Timeout says. A value that is missing, zero, not a number or too large falls back to
// 300 s, as does a Timeout outside the Daemon group: the one under Greeter would otherwise give
// 60.
TEST(Blank, KdesLockerFileAsKdeWritesIt)
{
    const struct {
        const char* text;
        int64_t seconds;
    } cases[] = {
        {"", 300},
        {"[Daemon]\nTimeout=10\n", 600},
        {"[Daemon]\nAutolock=false\nTimeout=10\n", 0},
        {"[Daemon]\nAutolock=true\n", 300},
        {"[Greeter]\nTimeout=1\n", 300},
        {"[Daemon]\nTimeout=0\n", 300},
        {"[Daemon]\nTimeout=ten\n", 300},
        {"[Daemon]\nTimeout=99999\n", 300},
        {"not a key file at all \x01", 300},
        {"[$Version]\nupdate_info=kscreenlocker.upd:0.1-autolock\n\n[Daemon]\nLockGrace=5\nTimeout=2\n", 120},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kdeLockerSeconds(c.text), c.seconds) << c.text;
}
