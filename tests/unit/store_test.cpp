// The stored text of a setting, and the load and save sequences, run against the in-memory store.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/settings.h"
#include "settings/store.h"
#include "tests/fakes/store_null.h"

namespace {

// --- The text form -------------------------------------------------------------------------------

struct ParseCase {
    const char* bytes;
    // The length is given apart from the text because the bytes may hold a zero in the middle or
    // none at the end; it can also be shorter than the literal, as in the last row, where only the
    // 1 of 12 counts.
    uint32_t length;
    int32_t expected;
};

// Some literals are split after an escape so that a digit behind it is not taken into the escape,
// as \0 followed by 55 would be read as one octal number. The parser skips leading blanks, takes
// one sign and stops at the first byte that is no digit; 0x1c and 0xa0 are not blanks to it, so
// those rows give 0.
const ParseCase kParses[] = {
    {"80\0", 3, 80},
    {"80", 2, 80},
    {"", 0, 0},
    {"\0", 1, 0},
    {"0\0", 2, 0},
    {" 42\0", 4, 42},
    {" \t\n\v\f\r9", 7, 9},
    {"+7\0", 3, 7},
    {"7x\0", 3, 7},
    {"x\0", 2, 0},
    {"abc\0", 4, 0},
    {"12ab\0", 5, 12},
    {"9999\0", 5, 9999},
    {"-999\0", 5, -999},
    {"65535", 5, 65535},
    {"99999", 5, 99999},
    {"-9999", 5, -9999},
    {"0042", 4, 42},
    {"-0", 2, 0},
    {" -12", 4, -12},
    {"1\0"
     "23",
     4, 1},
    {"\0"
     "55",
     3, 0},
    {" \0"
     "55",
     4, 0},
    {"P\0\0\0", 4, 0},
    {"- 5", 3, 0},
    {"+-5", 3, 0},
    {"--5", 3, 0},
    {"+", 1, 0},
    {"4 2", 3, 4},
    {"\x1c"
     "5",
     2, 0},
    {"\xa0"
     "5",
     2, 0},
    {"12", 1, 1},
};

TEST(SettingText, Parse)
{
    for (const ParseCase& c : kParses) {
        SCOPED_TRACE(::testing::Message() << '"' << std::string(c.bytes, c.length) << "\" (" << c.length << " bytes)");
        EXPECT_EQ(parseSettingText(reinterpret_cast<const uint8_t*>(c.bytes), c.length), c.expected);
    }
}

// Text longer than the store ever hands over still gives the number's low 16 bits.
TEST(SettingText, LongTextKeepsTheLowSixteenBits)
{
    const char positive[] = "123456789012";
    const char negative[] = "-123456789012";
    // 123456789012 is 1883801 * 65536 + 6676, so the low 16 bits are 6676, and the minus sign
    // negates them. The lengths 12 and 13 leave out the literals' zero bytes.
    EXPECT_EQ(static_cast<int16_t>(parseSettingText(reinterpret_cast<const uint8_t*>(positive), 12)), 6676);
    EXPECT_EQ(static_cast<int16_t>(parseSettingText(reinterpret_cast<const uint8_t*>(negative), 13)), -6676);
}

struct FormatCase {
    int32_t number;
    const char* text;
};

// The smallest int32_t is written as a difference because 2147483648 alone does not fit an int; it
// also has no positive counterpart, so negating it in 32 bits would overflow.
const FormatCase kFormats[] = {
    {0, "0"},
    {5, "5"},
    {80, "80"},
    {250, "250"},
    {-1, "-1"},
    {-999, "-999"},
    {1000, "1000"},
    {32767, "32767"},
    {-32768, "-32768"},
    {2147483647, "2147483647"},
    {-2147483647 - 1, "-2147483648"},
};

TEST(SettingText, Format)
{
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.text);
        char text[16];
        // The filler makes a missing zero byte show in EXPECT_STREQ; the longest text,
        // -2147483648, needs 12 of the 16 bytes.
        memset(text, '#', sizeof text);
        int length = formatSettingText(c.number, text, sizeof text);
        EXPECT_EQ(length, static_cast<int>(strlen(c.text)));
        EXPECT_STREQ(text, c.text);
    }
}

TEST(SettingText, FormatStaysInsideItsBuffer)
{
    char text[8];
    memset(text, '#', sizeof text);
    // An exact fit: three digits and the zero byte fill the capacity of 4, and the byte behind it
    // stays untouched. The returned length leaves out the zero.
    EXPECT_EQ(formatSettingText(250, text, 4), 3);
    EXPECT_STREQ(text, "250");
    EXPECT_EQ(text[4], '#');

    memset(text, '#', sizeof text);
    // With room for 3 bytes, 1234 is cut to 12 and its zero. The result is the 2 characters kept,
    // unlike snprintf, which would return 4.
    EXPECT_EQ(formatSettingText(1234, text, 3), 2);
    EXPECT_STREQ(text, "12");
    EXPECT_EQ(text[3], '#');
}

// --- Load and save -------------------------------------------------------------------------------

const char* const kValueNames[] = {
    "LifeTimeOneFig",       "CountStepMorphing", "Zoom", "Quality", "Brightness", "CountNotReplay",
    "IntensityDeformation", "PriorityThread",    "Res",  "on3D",    "onColor",
};

// The record field that a value name stands for.
int fieldOf(const SaverSettings& s, const std::string& name)
{
    // Spelled out by hand instead of going through the settings table, so a table row tied to the
    // wrong field cannot hide its own mistake.
    if (name == "LifeTimeOneFig")
        return s.lifeTimeOneFig.value;
    if (name == "CountStepMorphing")
        return s.countStepMorphing.value;
    if (name == "Zoom")
        return s.zoom.value;
    if (name == "Quality")
        return s.quality.value;
    if (name == "Brightness")
        return s.brightness.value;
    if (name == "CountNotReplay")
        return s.countNotReplay.value;
    if (name == "IntensityDeformation")
        return s.intensityDeformation.value;
    if (name == "PriorityThread")
        return s.priorityThread;
    if (name == "Res")
        return s.res;
    if (name == "on3D")
        return s.on3D;
    if (name == "onColor")
        return s.onColor;
    // A misspelt name in a test table fails here; otherwise the 0 below could pass for a stored
    // value.
    ADD_FAILURE() << "no field for " << name;
    return 0;
}

// Every value field except `except` holds its default.
void expectDefaultsBut(const SaverSettings& s, const std::string& except = "")
{
    const SaverSettings defaults;
    for (const char* name : kValueNames) {
        if (name != except) {
            EXPECT_EQ(fieldOf(s, name), fieldOf(defaults, name)) << name;
        }
    }
}

// The bounds and steps of every range are untouched.
void expectDefaultBounds(const SaverSettings& s)
{
    const SaverSettings d;
    // Both arrays must keep the same order, as the loop pairs them by index; they cover the seven
    // ranges, while the other four settings are plain numbers or switches without bounds.
    const SettingRange* got[] = {&s.lifeTimeOneFig, &s.countStepMorphing,   &s.zoom, &s.quality, &s.brightness,
                                 &s.countNotReplay, &s.intensityDeformation};
    const SettingRange* want[] = {&d.lifeTimeOneFig, &d.countStepMorphing,   &d.zoom, &d.quality, &d.brightness,
                                  &d.countNotReplay, &d.intensityDeformation};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(got[i]->minimum, want[i]->minimum) << i;
        EXPECT_EQ(got[i]->maximum, want[i]->maximum) << i;
        EXPECT_EQ(got[i]->step, want[i]->step) << i;
    }
}

// The store and saverSettings outlive a test, so both are reset on either side of it. TearDown
// checks the handle count before its reset, so every test on this fixture also checks that the
// keys it opened were closed.
class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        nullStoreReset();
        saverSettings = SaverSettings{};
    }
    void TearDown() override
    {
        EXPECT_EQ(nullStoreOpenHandles, 0) << "a key was left open";
        nullStoreReset();
        saverSettings = SaverSettings{};
    }
};

// Plants a text with its zero byte, as a save would store it.
void putText(const char* path, const char* name, const char* text)
{
    nullStorePut(path, name, text, static_cast<uint32_t>(strlen(text)) + 1);
}

// Plants the same text under every name.
void putEverywhere(const char* path, const char* text)
{
    for (const char* name : kValueNames)
        putText(path, name, text);
}

TEST_F(Store, NeitherKeyKeepsTheDefaults)
{
    loadSettings();
    expectDefaultsBut(saverSettings);
    EXPECT_EQ(nullStoreWriteCount, 0);
}

TEST_F(Store, KeysClosedToTheUserKeepTheDefaults)
{
    // The two keys hold different numbers, neither of them a default of a numeric setting, so a
    // read past the denial would show.
    putEverywhere(kSettingsKey, "3");
    putEverywhere(kFallbackKey, "4");
    nullStoreDeny(kSettingsKey);
    nullStoreDeny(kFallbackKey);
    loadSettings();
    expectDefaultsBut(saverSettings);
}

TEST_F(Store, EveryValueGoesToItsField)
{
    // Every number differs from its default and from the other ten, so a value skipped or sent to
    // the wrong field is noticed.
    putText(kSettingsKey, "LifeTimeOneFig", "340");
    putText(kSettingsKey, "CountStepMorphing", "60");
    putText(kSettingsKey, "Zoom", "50");
    putText(kSettingsKey, "Quality", "85");
    putText(kSettingsKey, "Brightness", "120");
    putText(kSettingsKey, "CountNotReplay", "12");
    putText(kSettingsKey, "IntensityDeformation", "9");
    putText(kSettingsKey, "PriorityThread", "3");
    putText(kSettingsKey, "Res", "6");
    putText(kSettingsKey, "on3D", "0");
    putText(kSettingsKey, "onColor", "1");
    loadSettings();
    EXPECT_EQ(saverSettings.lifeTimeOneFig.value, 340);
    EXPECT_EQ(saverSettings.countStepMorphing.value, 60);
    EXPECT_EQ(saverSettings.zoom.value, 50);
    EXPECT_EQ(saverSettings.quality.value, 85);
    EXPECT_EQ(saverSettings.brightness.value, 120);
    EXPECT_EQ(saverSettings.countNotReplay.value, 12);
    EXPECT_EQ(saverSettings.intensityDeformation.value, 9);
    EXPECT_EQ(saverSettings.priorityThread, 3);
    EXPECT_EQ(saverSettings.res, 6);
    EXPECT_EQ(saverSettings.on3D, 0);
    EXPECT_EQ(saverSettings.onColor, 1);
    expectDefaultBounds(saverSettings);
    EXPECT_EQ(nullStoreWriteCount, 0);
}

TEST_F(Store, FallbackIsReadWhenTheMainKeyIsMissing)
{
    putText(kFallbackKey, "Zoom", "30");
    putText(kFallbackKey, "onColor", "1");
    loadSettings();
    EXPECT_EQ(saverSettings.zoom.value, 30);
    EXPECT_EQ(saverSettings.onColor, 1);
    EXPECT_EQ(saverSettings.quality.value, 40);
}

TEST_F(Store, FallbackIsReadWhenTheMainKeyIsClosedToTheUser)
{
    putText(kSettingsKey, "Zoom", "20");
    putText(kFallbackKey, "Zoom", "30");
    // The value 20 is still planted, so 30 shows that a key refused on opening is handled like a
    // missing one.
    nullStoreDeny(kSettingsKey);
    loadSettings();
    EXPECT_EQ(saverSettings.zoom.value, 30);
}

TEST_F(Store, OnlyTheMainKeyIsReadWhenItOpens)
{
    putText(kSettingsKey, "Quality", "60");
    putText(kFallbackKey, "Zoom", "50");
    putText(kFallbackKey, "Quality", "70");
    loadSettings();
    // The keys are not merged value by value: Zoom, absent from the main key, stays at its default
    // 80 although the fallback holds 50.
    EXPECT_EQ(saverSettings.zoom.value, 80);
    EXPECT_EQ(saverSettings.quality.value, 60);
}

TEST_F(Store, EmptyMainKeyHidesTheFallback)
{
    putEverywhere(kFallbackKey, "3");
    // Creating and closing leaves a key without values. Whether the main key opens decides which
    // one is read, not whether it holds anything.
    void* made = storeCreateKey(kSettingsKey);
    ASSERT_NE(made, nullptr);
    storeCloseKey(made);
    loadSettings();
    expectDefaultsBut(saverSettings);
}

struct ValueCase {
    const char* what;
    const char* name;
    const char* bytes;
    uint32_t length;
    // Varied to show that it does not matter: a string, a 32-bit number and binary data are all
    // read as text.
    uint32_t type;
    int expected;
};

// A value may fill at most five bytes, its zero included if it has one; a longer one leaves the
// default. A number that fits is parsed and cut to 16 bits, so 99999 becomes 99999 - 131072 =
// -31073. Switches are judged before any cut: 65536 gives 1 although its low 16 bits are 0.
const ValueCase kValues[] = {
    {"five digits with their zero are too long", "Zoom", "12345\0", 6, kNullStoreTypeString, 80},
    {"six bytes of text are too long", "Quality", "123456", 6, kNullStoreTypeString, 40},
    {"five digits without a zero keep the low 16 bits", "Zoom", "65535", 5, kNullStoreTypeString, -1},
    {"99999 without a zero", "Brightness", "99999", 5, kNullStoreTypeString, -31073},
    {"32768 without a zero", "Res", "32768", 5, kNullStoreTypeString, -32768},
    {"four digits", "Zoom", "9999\0", 5, kNullStoreTypeString, 9999},
    {"minus and three digits", "Zoom", "-999\0", 5, kNullStoreTypeString, -999},
    {"digits without a zero byte", "Quality", "75", 2, kNullStoreTypeString, 75},
    {"a leading blank", "Quality", " 42\0", 4, kNullStoreTypeString, 42},
    {"a plus sign", "Quality", "+7\0", 3, kNullStoreTypeString, 7},
    {"a trailing letter", "Quality", "7x\0", 3, kNullStoreTypeString, 7},
    {"a letter alone", "Quality", "x\0", 2, kNullStoreTypeString, 0},
    {"letters", "Brightness", "abc\0", 4, kNullStoreTypeString, 0},
    {"digits then letters", "Brightness", "12ab\0", 5, kNullStoreTypeString, 12},
    {"empty data", "Zoom", "", 0, kNullStoreTypeString, 0},
    {"only the zero byte", "Zoom", "\0", 1, kNullStoreTypeString, 0},
    {"out of range is kept", "Quality", "1000\0", 5, kNullStoreTypeString, 1000},
    {"negative is kept", "CountNotReplay", "-5\0", 3, kNullStoreTypeString, -5},
    {"priority out of range", "PriorityThread", "7\0", 2, kNullStoreTypeString, 7},
    {"res of no selection", "Res", "-1\0", 3, kNullStoreTypeString, -1},
    {"res past the list", "Res", "9\0", 2, kNullStoreTypeString, 9},
    {"lighting 2", "on3D", "2\0", 2, kNullStoreTypeString, 1},
    {"lighting 0", "on3D", "0\0", 2, kNullStoreTypeString, 0},
    {"lighting 256", "on3D", "256\0", 4, kNullStoreTypeString, 1},
    {"lighting 65536 without a zero", "on3D", "65536", 5, kNullStoreTypeString, 1},
    {"lighting not a number", "on3D", "abc\0", 4, kNullStoreTypeString, 0},
    {"colour -1", "onColor", "-1\0", 3, kNullStoreTypeString, 1},
    {"colour 300", "onColor", "300\0", 4, kNullStoreTypeString, 1},
    {"colour 65536 without a zero", "onColor", "65536", 5, kNullStoreTypeString, 1},
    {"a 32-bit number 80 is the letter P", "Zoom", "P\0\0\0", 4, kNullStoreTypeDword, 0},
    {"a 32-bit number holding digit bytes", "Zoom", "11\0\0", 4, kNullStoreTypeDword, 11},
    {"binary data is read as text", "Quality", "55", 2, 3, 55},
};

TEST_F(Store, EachValueAlone)
{
    for (const ValueCase& c : kValues) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so each case clears the store and the record itself,
        // or the values of earlier cases would fail expectDefaultsBut.
        nullStoreReset();
        saverSettings = SaverSettings{};
        nullStorePut(kSettingsKey, c.name, c.bytes, c.length, c.type);
        loadSettings();
        EXPECT_EQ(fieldOf(saverSettings, c.name), c.expected);
        expectDefaultsBut(saverSettings, c.name);
        expectDefaultBounds(saverSettings);
    }
}

// Each value gets the full capacity again, whatever the one before it left behind.
TEST_F(Store, ValuesAfterAnUnreadableOneAreStillRead)
{
    // Six bytes do not fit, and neither does 12345 with the zero that putText adds, so both
    // settings keep 200. The one byte of Zoom must not become the capacity for Quality, whose five
    // digits need all of it.
    nullStorePut(kSettingsKey, "LifeTimeOneFig", "123456", 6);
    putText(kSettingsKey, "CountStepMorphing", "12345");
    nullStorePut(kSettingsKey, "Zoom", "5", 1);
    nullStorePut(kSettingsKey, "Quality", "99999", 5);
    putText(kSettingsKey, "CountNotReplay", "7");
    loadSettings();
    EXPECT_EQ(saverSettings.lifeTimeOneFig.value, 200);
    EXPECT_EQ(saverSettings.countStepMorphing.value, 200);
    EXPECT_EQ(saverSettings.zoom.value, 5);
    EXPECT_EQ(saverSettings.quality.value, -31073);
    // Brightness is not planted, so it must keep 250 and not take on the 99999 left from another
    // read.
    EXPECT_EQ(saverSettings.brightness.value, 250);
    EXPECT_EQ(saverSettings.countNotReplay.value, 7);
}

struct WriteCase {
    const char* name;
    const char* text;
    uint32_t length;
};

// The order is the saving order, not that of kValueNames, and each length counts the zero byte: 80
// takes 3.
const WriteCase kDefaultWrites[] = {
    {"Zoom", "80", 3},
    {"Quality", "40", 3},
    {"LifeTimeOneFig", "200", 4},
    {"Brightness", "250", 4},
    {"CountNotReplay", "5", 2},
    {"IntensityDeformation", "5", 2},
    {"CountStepMorphing", "200", 4},
    {"PriorityThread", "2", 2},
    {"Res", "0", 2},
    {"on3D", "1", 2},
    {"onColor", "0", 2},
};

TEST_F(Store, DefaultRecordIsWrittenInOrder)
{
    saveSettings(SaverSettings{});
    ASSERT_EQ(nullStoreWriteCount, 11);
    for (int i = 0; i < 11; ++i) {
        const WriteCase& want = kDefaultWrites[i];
        const NullStoreWrite& got = nullStoreWrites[i];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(got.path, kSettingsKey);
        EXPECT_STREQ(got.name, want.name);
        ASSERT_EQ(got.length, want.length);
        EXPECT_EQ(memcmp(got.data, want.text, want.length), 0); // the text and its zero byte
    }
}

TEST_F(Store, SaveCreatesOnlyTheMainKey)
{
    saveSettings(SaverSettings{});
    EXPECT_TRUE(nullStoreHasKey(kSettingsKey));
    EXPECT_FALSE(nullStoreHasKey(kFallbackKey));
    for (const char* name : kValueNames) {
        const NullStoreValue* value = nullStoreFind(kSettingsKey, name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_EQ(value->type, kNullStoreTypeString) << name;
    }
}

TEST_F(Store, SaveReplacesStoredValues)
{
    putText(kSettingsKey, "Zoom", "10");
    // Planted as a 32-bit number, so that the save has to replace the type as well as the bytes.
    nullStorePut(kSettingsKey, "Quality", "P\0\0\0", 4, kNullStoreTypeDword);
    SaverSettings settings;
    settings.zoom.value = 90;
    saveSettings(settings);
    const NullStoreValue* zoom = nullStoreFind(kSettingsKey, "Zoom");
    ASSERT_NE(zoom, nullptr);
    ASSERT_EQ(zoom->length, 3u);
    EXPECT_EQ(memcmp(zoom->data, "90", 3), 0);
    const NullStoreValue* quality = nullStoreFind(kSettingsKey, "Quality");
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->type, kNullStoreTypeString);
    EXPECT_EQ(memcmp(quality->data, "40", 3), 0);
}

TEST_F(Store, MainKeyClosedToTheUserGetsNothing)
{
    nullStoreDeny(kSettingsKey);
    saveSettings(SaverSettings{});
    // Unlike loading, saving does not turn to the fallback key when the main one is refused.
    EXPECT_EQ(nullStoreWriteCount, 0);
}

// A user with only the old key: the first save moves everything to the main key, and from then on
// the old key is ignored.
TEST_F(Store, FallbackUserMovesToTheMainKey)
{
    putText(kFallbackKey, "Zoom", "30");
    putText(kFallbackKey, "Quality", "90");
    loadSettings();
    ASSERT_EQ(saverSettings.zoom.value, 30);
    // The loaded record carries the old values over; all eleven settings are written, those the
    // old key lacked with their defaults.
    saveSettings(saverSettings);
    ASSERT_EQ(nullStoreWriteCount, 11);
    for (int i = 0; i < nullStoreWriteCount; ++i)
        EXPECT_STREQ(nullStoreWrites[i].path, kSettingsKey);
    const NullStoreValue* old = nullStoreFind(kFallbackKey, "Zoom");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(memcmp(old->data, "30", 3), 0);

    // The old key changes to 60 and the record goes back to its defaults, so the 30 read next can
    // come only from the main key. Without the reset it could be left over from the first load.
    putText(kFallbackKey, "Zoom", "60");
    saverSettings = SaverSettings{};
    loadSettings();
    EXPECT_EQ(saverSettings.zoom.value, 30);
    EXPECT_EQ(saverSettings.quality.value, 90);
}

struct RoundTripCase {
    int16_t res;
    const char* text;
    uint32_t length;
    // False when the text and its zero byte pass the five bytes that loading accepts: 9999 needs 5
    // and returns, while 10000 and -1000 need 6, so they are written but the next load keeps the
    // default.
    bool readsBack;
};

// Through res, whose default 0 shows a value that did not read back.
const RoundTripCase kRoundTrips[] = {
    {-1, "-1", 3, true},        {0, "0", 2, true},          {8, "8", 2, true},
    {9999, "9999", 5, true},    {-999, "-999", 5, true},    {10000, "10000", 6, false},
    {-1000, "-1000", 6, false}, {32767, "32767", 6, false}, {-32768, "-32768", 7, false},
};

TEST_F(Store, ResRoundTrip)
{
    for (const RoundTripCase& c : kRoundTrips) {
        SCOPED_TRACE(c.text);
        nullStoreReset();
        SaverSettings settings;
        settings.res = c.res;
        saveSettings(settings);
        ASSERT_EQ(nullStoreWriteCount, 11);
        // Res is the ninth value a save writes, as in kDefaultWrites.
        const NullStoreWrite& written = nullStoreWrites[8];
        EXPECT_STREQ(written.name, "Res");
        ASSERT_EQ(written.length, c.length);
        EXPECT_EQ(memcmp(written.data, c.text, c.length), 0);

        saverSettings = SaverSettings{};
        loadSettings();
        EXPECT_EQ(saverSettings.res, c.readsBack ? c.res : 0);
    }
}

} // namespace
