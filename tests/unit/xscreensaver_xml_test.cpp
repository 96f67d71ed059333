// The settings description shipped for xscreensaver's dialog: one control per value the Linux
// saver uses, at the ranges and defaults of the settings table, every argument one the saver takes.
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/options.h"
#include "settings/pixelsize.h"
#include "settings/settings.h"

namespace {

// One start tag as the parser met it. The tests work on a flat list of these in document order,
// with neither nesting nor text kept, so which select an option belongs to shows only in its place
// in the list.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// Names and values are parallel arrays, ended by a null name. GLib owns the strings and lends them
// for this call, so they are copied into the element.
void onStart(GMarkupParseContext*, const gchar* name, const gchar** names, const gchar** values, gpointer data,
             GError**)
{
    Element element{name, {}};
    for (int i = 0; names[i]; i++)
        element.attributes[names[i]] = values[i];
    static_cast<std::vector<Element>*>(data)->push_back(element);
}

// Reads and parses the file afresh at each call. A parse error is reported without stopping the
// test, and the list then holds the elements met before the error, perhaps none, so callers check
// what they look up before using it.
std::vector<Element> readDescription()
{
    std::vector<Element> elements;
    gchar* text = nullptr;
    gsize length = 0;
    EXPECT_TRUE(g_file_get_contents(TALUVEX_XML_PATH, &text, &length, nullptr));
    // Start tags alone are listened to; the null handlers skip end tags, text, comments and
    // errors.
    GMarkupParser parser = {onStart, nullptr, nullptr, nullptr, nullptr};
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_DEFAULT_FLAGS, &elements, nullptr);
    GError* error = nullptr;
    // Ending the parse is what reports a document that stops with an element still open. It is
    // reached only when the parse succeeded, as a context that has failed must not be used
    // further.
    const bool parsed = g_markup_parse_context_parse(context, text, static_cast<gssize>(length), &error)
                        && g_markup_parse_context_end_parse(context, &error);
    EXPECT_TRUE(parsed) << (error ? error->message : "");
    if (error)
        g_error_free(error);
    g_markup_parse_context_free(context);
    g_free(text);
    return elements;
}

// Gives the first match in document order, or null. An element without the attribute does not
// match, whatever the value asked for. The pointer leads into the caller's list and holds only
// while that list lives unchanged.
const Element* findByAttribute(const std::vector<Element>& elements, const char* element, const char* attribute,
                               const std::string& value)
{
    for (const Element& e : elements) {
        auto found = e.attributes.find(attribute);
        if (e.name == element && found != e.attributes.end() && found->second == value)
            return &e;
    }
    return nullptr;
}

// Whether the saver's command line takes these words (an argument of the description, % filled in;
// the description names no display).
bool saverTakes(const std::string& words, const std::string& percent)
{
    // The first argument stands for the program's name, as in main.
    std::vector<std::string> arguments{"taluvex"};
    std::istringstream split(words);
    // Words are split at white space, with no quoting, and only a word that is exactly % is filled
    // in: "--delay %" with "5" becomes "--delay" and "5".
    for (std::string word; split >> word;)
        arguments.push_back(word == "%" ? percent : word);
    // The pointers are taken once the list of arguments is complete, since a growing vector may
    // move its strings and leave earlier pointers dangling.
    std::vector<const char*> pointers;
    for (const std::string& a : arguments)
        pointers.push_back(a.c_str());
    SaverOptions options;
    std::string error;
    return parseSaverOptions(static_cast<int>(pointers.size()), pointers.data(), {}, options, error);
}

TEST(XscreensaverDescription, OnlyElementsXscreensaverKnows)
{
    const std::vector<std::string> known = {
        "screensaver",          "command",      "number", "boolean", "select", "option", "hgroup", "vgroup",
        "xscreensaver-updater", "_description", "video"};
    const std::vector<Element> elements = readDescription();
    // Stops here on an empty list, because the first element is read next.
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0].name, "screensaver");
    EXPECT_EQ(elements[0].attributes.at("name"), "taluvex");
    for (const Element& e : elements)
        EXPECT_NE(std::find(known.begin(), known.end(), e.name), known.end()) << e.name;
    const Element* command = findByAttribute(elements, "command", "arg", "--root");
    EXPECT_NE(command, nullptr);
}

TEST(XscreensaverDescription, EverySettingAtTheTablesRangeAndDefault)
{
    const std::vector<Element> elements = readDescription();
    // Ranges and defaults come from a fresh settings object, so changing one there without
    // changing the description fails this test.
    const SaverSettings defaults;
    for (const SettingField& field : kSettingFields) {
        SCOPED_TRACE(field.name);
        const std::string option = std::string("--") + field.option;
        // The field is told by the member it points to, not by its name.
        if (field.number == &SaverSettings::res) {
            // The display mode is never changed on Linux: no control.
            EXPECT_EQ(findByAttribute(elements, "number", "id", field.option), nullptr);
            EXPECT_EQ(findByAttribute(elements, "select", "id", field.option), nullptr);
            continue;
        }
        switch (field.kind) {
        case SettingKindSpin: {
            // Looked up by the argument it passes, so a control that exists but passes another
            // option counts as missing.
            const Element* number = findByAttribute(elements, "number", "arg", option + " %");
            ASSERT_NE(number, nullptr);
            const SettingRange range = defaults.*field.spin;
            EXPECT_EQ(number->attributes.at("low"), std::to_string(range.minimum));
            EXPECT_EQ(number->attributes.at("high"), std::to_string(range.maximum));
            EXPECT_EQ(number->attributes.at("default"), std::to_string(range.value));
            EXPECT_TRUE(saverTakes(number->attributes.at("arg"), number->attributes.at("high")));
            break;
        }
        // A checkbox passes an argument only in the state that differs from the default: a setting
        // on by default needs "0" when unset, one off by default needs "1" when set.
        case SettingKindSwitch: {
            const bool on = settingNumber(defaults, field) != 0;
            const Element* box =
                findByAttribute(elements, "boolean", on ? "arg-unset" : "arg-set", option + (on ? " 0" : " 1"));
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(saverTakes(box->attributes.at(on ? "arg-unset" : "arg-set"), ""));
            break;
        }
        case SettingKindNumber: {
            // The priority: low, normal and high, the default the option that passes nothing.
            ASSERT_NE(findByAttribute(elements, "select", "id", field.option), nullptr);
            const int setting = settingNumber(defaults, field);
            for (int value = 1; value <= 3; value++) {
                const Element* choice =
                    findByAttribute(elements, "option", "arg-set", option + " " + std::to_string(value));
                // Exactly the default value must have no option passing it: with a default of 2,
                // the values 1 and 3 are found and 2 is not.
                EXPECT_EQ(choice == nullptr, value == setting) << value;
                if (choice) {
                    EXPECT_TRUE(saverTakes(choice->attributes.at("arg-set"), ""));
                }
            }
            break;
        }
        }
    }
}

TEST(XscreensaverDescription, DelaySliderAtTheSaversDefault)
{
    const std::vector<Element> elements = readDescription();
    const Element* delay = findByAttribute(elements, "number", "arg", "--delay %");
    ASSERT_NE(delay, nullptr);
    EXPECT_EQ(delay->attributes.at("type"), "slider");
    // The delay's default is taken from the saver's options, not from the settings table.
    EXPECT_EQ(delay->attributes.at("default"), std::to_string(SaverOptions{}.delay));
    EXPECT_TRUE(saverTakes("--delay %", delay->attributes.at("low")));
    EXPECT_TRUE(saverTakes("--delay %", delay->attributes.at("high")));
}

// The checkbox every stock hack has: off by default, on it passes the switch of the overlay.
TEST(XscreensaverDescription, ShowFrameRateCheckboxPassesTheOverlaySwitch)
{
    const std::vector<Element> elements = readDescription();
    const Element* box = findByAttribute(elements, "boolean", "arg-set", "--fps");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->attributes.at("_label"), "Show frame rate");
    EXPECT_EQ(box->attributes.count("arg-unset"), 0u);
    SaverOptions options;
    std::string error;
    const char* arguments[] = {"taluvex", "--root", "--fps"};
    ASSERT_TRUE(parseSaverOptions(3, arguments, {}, options, error)) << error;
    EXPECT_TRUE(options.showFrameRate);
    EXPECT_FALSE(SaverOptions{}.showFrameRate);
}

// The pixel size's list: automatic first, passing nothing, then 1 to 4, each the size the saver takes.
TEST(XscreensaverDescription, PixelSizeListPassesEachSize)
{
    const std::vector<Element> elements = readDescription();
    // An index rather than a pointer, because the select's options are the elements that follow it
    // in the flat list.
    size_t at = 0;
    while (at < elements.size()
           && !(elements[at].name == "select" && elements[at].attributes.count("id")
                && elements[at].attributes.at("id") == kPixelSizeOption))
        at++;
    ASSERT_LT(at, elements.size()) << "no list of pixel sizes";
    // In the order the options must stand in the list: entry i is checked against the element i +
    // 1 places after the select.
    const std::vector<int32_t> sizes = {kPixelSizeAutomatic, 1, 2, 3, 4};
    for (size_t i = 0; i < sizes.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_LT(at + 1 + i, elements.size());
        const Element& option = elements[at + 1 + i];
        ASSERT_EQ(option.name, "option");
        EXPECT_NE(option.attributes.at("_label").find("Pixel size"), std::string::npos);
        std::vector<const char*> arguments = {"taluvex", "--root"};
        std::string words;
        // An option without arg-set leaves the words empty, so the saver is given --root alone.
        if (option.attributes.count("arg-set"))
            words = option.attributes.at("arg-set");
        std::istringstream split(words);
        std::vector<std::string> parts;
        for (std::string word; split >> word;)
            parts.push_back(word);
        // The parts are complete by now and outlive the parsing, so these pointers stay valid.
        for (const std::string& part : parts)
            arguments.push_back(part.c_str());
        SaverOptions options;
        std::string error;
        ASSERT_TRUE(parseSaverOptions(static_cast<int>(arguments.size()), arguments.data(), {}, options, error))
            << error;
        // Automatic passes no option at all, so that the saver follows the display's scale.
        EXPECT_EQ(options.pixelSize, sizes[i] == kPixelSizeAutomatic ? -1 : sizes[i]);
    }
    // The list must end after these sizes: with the select at 10, the options are 11 to 15, and
    // element 16 is either absent or not an option.
    EXPECT_TRUE(at + 1 + sizes.size() >= elements.size() || elements[at + 1 + sizes.size()].name != "option");
}

} // namespace
