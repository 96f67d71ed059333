// The run mode named by an argument string, and the input that ends the saver.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render.h"
#include "host/input.h"

namespace {

struct ArgumentCase {
    const char* arguments;
    RunMode expected;
};

const ArgumentCase kArguments[] = {
    {"", RunModeSettings},   {nullptr, RunModeSettings},   {"/s", RunModeSaver},      {"/S", RunModeSaver},
    {"-s", RunModeSaver},    {"xs", RunModeSaver},         {"/s 1234", RunModeSaver}, {"/c", RunModeSettings},
    {"/C", RunModeSettings}, {"/c:1234", RunModeSettings}, {"-c", RunModeSettings},   {"s", RunModeNone},
    {"c", RunModeNone},      {"/", RunModeNone},           {"/p 1234", RunModeNone},  {"/P 1234", RunModeNone},
    {"/x", RunModeNone},     {"/a", RunModeNone},          {"sc", RunModeSettings},   {"cs", RunModeSaver},
    {" /s", RunModeNone},
};

TEST(RunMode, SecondCharacterPicksTheMode)
{
    for (const ArgumentCase& c : kArguments) {
        SCOPED_TRACE(c.arguments ? c.arguments : "(null)");
        EXPECT_EQ(chooseRunMode(c.arguments), c.expected);
    }
}

// The second character of an empty argument lies past its end and is never read (the sanitizer
// build catches a read of this one-byte array's second byte).
TEST(RunMode, EmptyArgumentIsNotReadPastItsEnd)
{
    const char empty[1] = {'\0'};
    EXPECT_EQ(chooseRunMode(empty), RunModeSettings);
}

struct Point {
    int x;
    int y;
};

// The position word of a motion notification: x in the low 16 bits, y in the high 16 bits.
uint32_t packPosition(Point p)
{
    return static_cast<uint32_t>(static_cast<uint16_t>(p.x)) | static_cast<uint32_t>(static_cast<uint16_t>(p.y)) << 16;
}

void (*const kClearKeepRunning)() = inputStops; // the default hook, as the saver starts

class InputRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        inputReset();
        keepRunning.store(true);
    }
    void TearDown() override { keepRunning.store(true); }
};

struct MotionCase {
    const char* what;
    std::vector<Point> moves;
    bool running; // whether the saver still runs after the last move
};

const MotionCase kMotions[] = {
    {"first notification far from the origin", {{1000, 700}}, true},
    {"first notification at a negative position", {{-500, -500}}, true},
    {"second is compared with the first, not the origin", {{100, 100}, {101, 99}}, true},
    {"two pixels on both axes", {{5, 5}, {7, 7}}, true},
    {"minus two pixels on both axes", {{5, 5}, {3, 3}}, true},
    {"three pixels right", {{5, 5}, {8, 5}}, false},
    {"three pixels left", {{5, 5}, {2, 5}}, false},
    {"three pixels down", {{5, 5}, {5, 8}}, false},
    {"three pixels up", {{5, 5}, {5, 2}}, false},
    {"negative coordinates, small step", {{-1, -1}, {-3, -3}}, true},
    {"negative coordinates, large step", {{-1, -1}, {-4, -1}}, false},
    {"crossing the origin by two", {{-1, -1}, {1, 1}}, true},
    {"crossing the origin by three", {{-1, 0}, {2, 0}}, false},
    {"y is the high word", {{0, 0}, {0, 3}}, false},
    {"x is the low word", {{0, 0}, {3, 0}}, false},
    {"left edge to right edge of the 16-bit range", {{-32768, 0}, {32767, 0}}, false},
    {"bottom to top of the 16-bit range", {{0, 32767}, {0, -32768}}, false},
    {"drifting two pixels per notification", {{0, 0}, {2, 2}, {4, 4}, {6, 6}, {8, 8}, {10, 10}}, true},
    {"a late jump after small drift", {{0, 0}, {2, 0}, {4, 0}, {7, 0}}, false},
    {"standing still and moving back do not undo a stop", {{0, 0}, {9, 0}, {9, 0}, {0, 0}}, false},
};

TEST_F(InputRules, PointerMotion)
{
    for (const MotionCase& c : kMotions) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (Point p : c.moves)
            notePointerMotion(packPosition(p));
        EXPECT_EQ(keepRunning.load(), c.running);
        EXPECT_EQ(lastMouseX, c.moves.back().x);
        EXPECT_EQ(lastMouseY, c.moves.back().y);
    }
}

// The rule itself, with nothing remembered: the previous position, the new one and the count of
// notifications so far, this one included.
TEST(PointerRule, MoreThanTwoPixelsPastTheFirstNotification)
{
    struct Case {
        int16_t lastX, lastY, x, y;
        uint8_t notifications;
        bool far;
    };
    const Case cases[] = {
        {0, 0, 100, 100, 1, false},                             // the first notification only records
        {0, 0, 100, 100, 0, false},     {5, 5, 7, 3, 2, false}, // two pixels either way on both axes
        {5, 5, 8, 5, 2, true},          {5, 5, 2, 5, 2, true},      {5, 5, 5, 8, 2, true},
        {5, 5, 5, 2, 2, true},          {-1, 0, 2, 0, 2, true}, // across the origin
        {-32768, 0, 32767, 0, 2, true},                         // the ends of the 16-bit range, with no wrap
        {0, 32767, 0, -32768, 2, true}, {40, 40, 40, 40, 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pointerMovedFar(c.lastX, c.lastY, c.x, c.y, c.notifications), c.far)
            << c.lastX << "," << c.lastY << " to " << c.x << "," << c.y << " after " << int(c.notifications);
    }
}

// The unpacked entry answers what the packed one does to the stop flag, and remembers the same.
TEST_F(InputRules, PointerAtAnswersAsTheNotificationActs)
{
    for (const MotionCase& c : kMotions) {
        SCOPED_TRACE(c.what);
        forgetPointer();
        bool ended = false;
        for (Point p : c.moves)
            ended = notePointerAt(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y)) || ended;
        EXPECT_EQ(ended, !c.running);
        EXPECT_TRUE(keepRunning.load());
        EXPECT_EQ(lastMouseX, c.moves.back().x);
        EXPECT_EQ(lastMouseY, c.moves.back().y);
    }
}

// Forgetting makes the next notification a first one again, whatever came before.
TEST_F(InputRules, ForgottenPointerStartsAfresh)
{
    notePointerAt(10, 10);
    notePointerAt(11, 11);
    forgetPointer();
    EXPECT_EQ(mouseMoveCount, 0);
    EXPECT_FALSE(notePointerAt(500, 500));
    EXPECT_TRUE(notePointerAt(504, 500));
}

// The count is held at 2, so it never wraps back to "first notification" however long the pointer
// keeps reporting.
TEST_F(InputRules, EveryNotificationAfterTheFirstIsCompared)
{
    for (int i = 0; i < 600; ++i)
        notePointerMotion(packPosition({40, 40}));
    EXPECT_TRUE(keepRunning.load());
    EXPECT_EQ(mouseMoveCount, 2);
    notePointerMotion(packPosition({43, 40}));
    EXPECT_FALSE(keepRunning.load());
}

// The position is recorded even once the saver is stopping.
TEST_F(InputRules, PositionIsKeptAfterTheStop)
{
    notePointerMotion(packPosition({10, 10}));
    notePointerMotion(packPosition({50, 60}));
    ASSERT_FALSE(keepRunning.load());
    notePointerMotion(packPosition({51, 61}));
    EXPECT_EQ(lastMouseX, 51);
    EXPECT_EQ(lastMouseY, 61);
    EXPECT_FALSE(keepRunning.load());
}

// Every fact that ends the saver ends it through the one hook, once, until the next reset.
int stops = 0;
void countStop()
{
    stops++;
}

TEST_F(InputRules, EachFactEndsTheSaverOnce)
{
    const struct {
        const char* what;
        void (*fact)();
    } facts[] = {
        {"a key", inputKeyPressed},
        {"the focus lost", inputFocusLost},
        {"a close", inputClosed},
        {"a touch", inputTouched},
        {"a move of 3 the system measured", [] { inputPointerMovedBy(3, 0); }},
        {"a move of 3 from the last position",
         [] {
             inputPointerAt(10, 10);
             inputPointerAt(10, 13);
         }},
    };
    for (const auto& f : facts) {
        SCOPED_TRACE(f.what);
        inputReset();
        keepRunning.store(true);
        f.fact();
        EXPECT_TRUE(inputEnded);
        EXPECT_FALSE(keepRunning.load());
        inputStops = countStop;
        stops = 0;
        inputReset();
        f.fact();
        f.fact();
        EXPECT_EQ(stops, 1);
        inputStops = kClearKeepRunning;
    }
    inputReset();
    inputPointerMovedBy(2, -2);
    inputPointerAt(10, 10);
    inputPointerAt(12, 8);
    EXPECT_FALSE(inputEnded);
}

} // namespace

// A move the system measured itself needs no reference: more than 2 pixels on either axis ends the
// saver at once, even far beyond the 16-bit range.
TEST(PointerRule, AMeasuredMoveIsJudgedAlone)
{
    const struct {
        int dx, dy;
        bool far;
    } cases[] = {{0, 0, false}, {2, 2, false}, {-2, -2, false},  {3, 0, true},     {0, -3, true},
                 {-3, 1, true}, {2, -3, true}, {70000, 0, true}, {0, -70000, true}};
    for (const auto& c : cases)
        EXPECT_EQ(pointerMovedBy(c.dx, c.dy), c.far) << c.dx << "," << c.dy;
}

// A place told without the rule is where the next notification measures from, also as the first.
TEST_F(InputRules, APlaceIsTheNextReference)
{
    forgetPointer();
    notePointerPlace(100, 100);
    EXPECT_FALSE(notePointerAt(102, 98));
    notePointerPlace(300, 300);
    EXPECT_TRUE(notePointerAt(303, 300));
    forgetPointer();
    notePointerPlace(10, 10);
    notePointerPlace(500, 500);
    EXPECT_FALSE(notePointerAt(501, 501));
    EXPECT_TRUE(keepRunning.load());
}
