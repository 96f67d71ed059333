// The browser host: what the page's script calls. It hands the page the table of settings with
// their labels, edits the panel's copy of them, starts the render loop on the canvas and passes the
// saver's input on to the portable input rules.
#include <emscripten.h>

#include <cstdint>

#include "display/video.h"
#include "display/video_web.h"
#include "engine/ranges.h"
#include "engine/render.h"
#include "host/input.h"
#include "settings/dialog.h"
#include "settings/settings.h"
#include "settings/store.h"

// How the panel shows one setting: its label in Russian and in English, and for a plain number
// the ends of its slider; the panel lists them in this order. A setting without a label (the
// video mode) is not shown: the browser never changes the display mode.
struct WebLabel {
    SettingRange SaverSettings::*spin;
    int16_t SaverSettings::*number;
    uint8_t SaverSettings::*flag;
    const char* russian;
    const char* english;
    int16_t low;  // a plain number's lowest position
    int16_t high; // and its highest
};

static const WebLabel kWebLabels[] = {
    {&SaverSettings::quality, nullptr, nullptr, "Качество (10-300):", "Quality", 0, 0},
    {&SaverSettings::zoom, nullptr, nullptr, "Коэффициент уменьшения картинки (10-100%):", "Picture size, %", 0, 0},
    {&SaverSettings::lifeTimeOneFig, nullptr, nullptr, "Число деформаций одной фигуры (0-800):",
     "Deformations of one figure", 0, 0},
    {&SaverSettings::countStepMorphing, nullptr, nullptr, "Число шагов морфинга (0-800):", "Morphing steps", 0, 0},
    {&SaverSettings::intensityDeformation, nullptr, nullptr, "Интенсивность деформации фигуры (1 - 10):",
     "Deformation strength", 0, 0},
    {&SaverSettings::countNotReplay, nullptr, nullptr, "Не повторять последние … фигур (ы)",
     "Do not repeat the last … figures", 0, 0},
    {&SaverSettings::brightness, nullptr, nullptr, "Яркость (10 - 250):", "Brightness", 0, 0},
    {nullptr, &SaverSettings::priorityThread, nullptr, "Приоритет потока", "Thread priority", 1, 3},
    {nullptr, nullptr, &SaverSettings::on3D, "Освещение", "Lighting", 0, 1},
    {nullptr, nullptr, &SaverSettings::onColor, "Цвет", "Colour", 0, 1},
};

static SaverSettings panelSettings; // what the panel shows and stores; a run starts from a copy

static const SettingField* fieldAt(int index)
{
    return index >= 0 && index < kSettingCount ? &kSettingFields[index] : nullptr;
}

static const WebLabel* labelOf(const SettingField* field)
{
    if (!field)
        return nullptr;
    for (const WebLabel& label : kWebLabels) {
        if ((field->spin && label.spin == field->spin) || (field->number && label.number == field->number)
            || (field->flag && label.flag == field->flag))
            return &label;
    }
    return nullptr;
}

// A setting's default, bounds and step: a spin's own; a number or switch has the ends of its
// control and a step of 1.
static SettingRange panelRange(const SettingField* field)
{
    if (!field)
        return {0, 0, 0, 1};
    if (field->spin)
        return SaverSettings{}.*field->spin;
    const WebLabel* label = labelOf(field);
    const int16_t initial = static_cast<int16_t>(settingNumber(SaverSettings{}, *field));
    return {initial, label ? label->low : initial, label ? label->high : initial, 1};
}

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* webSettingName(int index)
{
    const SettingField* field = fieldAt(index);
    return field ? field->name : "";
}

EMSCRIPTEN_KEEPALIVE int webSettingKind(int index)
{
    const SettingField* field = fieldAt(index);
    return field ? field->kind : -1;
}

// The setting at a place of the panel, in the dialog's order; -1 past the last.
EMSCRIPTEN_KEEPALIVE int webPanelEntry(int position)
{
    constexpr int labels = sizeof kWebLabels / sizeof kWebLabels[0];
    if (position < 0 || position >= labels)
        return -1;
    for (int index = 0; index < kSettingCount; index++) {
        if (labelOf(&kSettingFields[index]) == &kWebLabels[position])
            return index;
    }
    return -1;
}

EMSCRIPTEN_KEEPALIVE const char* webSettingLabel(int index, int english)
{
    const WebLabel* label = labelOf(fieldAt(index));
    if (!label)
        return "";
    return english ? label->english : label->russian;
}

// The captions under the priority slider, low to high, as the dialog has them.
static const char* const kPriorityCaptions[3][2] = {
    {"Низкий", "Low"},
    {"Нормальный", "Normal"},
    {"Высокий", "High"},
};

EMSCRIPTEN_KEEPALIVE const char* webSettingCaption(int index, int position, int english)
{
    const SettingField* field = fieldAt(index);
    if (!field || field->number != &SaverSettings::priorityThread || position < 0 || position > 2)
        return "";
    return kPriorityCaptions[position][english ? 1 : 0];
}

EMSCRIPTEN_KEEPALIVE int webSettingDefault(int index)
{
    return panelRange(fieldAt(index)).value;
}

EMSCRIPTEN_KEEPALIVE int webSettingMinimum(int index)
{
    return panelRange(fieldAt(index)).minimum;
}

EMSCRIPTEN_KEEPALIVE int webSettingMaximum(int index)
{
    return panelRange(fieldAt(index)).maximum;
}

EMSCRIPTEN_KEEPALIVE int webSettingStep(int index)
{
    return panelRange(fieldAt(index)).step;
}

EMSCRIPTEN_KEEPALIVE int webSettingValue(int index)
{
    const SettingField* field = fieldAt(index);
    return field ? settingNumber(panelSettings, *field) : 0;
}

// Sets a value as a load would, and stores the panel's settings.
EMSCRIPTEN_KEEPALIVE void webSetSetting(int index, int value)
{
    const SettingField* field = fieldAt(index);
    if (!field)
        return;
    setSettingNumber(panelSettings, *field, value);
    saveSettings(panelSettings);
}

// One spin step of a range setting, stored at once; returns the value it leaves.
EMSCRIPTEN_KEEPALIVE int webStepSetting(int index, int up)
{
    const SettingField* field = fieldAt(index);
    if (!field || !field->spin)
        return webSettingValue(index);
    stepSetting(panelSettings.*field->spin, up ? StepUp : StepDown);
    saveSettings(panelSettings);
    return (panelSettings.*field->spin).value;
}

// The stored settings over the defaults, into the panel.
EMSCRIPTEN_KEEPALIVE void webLoadSettings()
{
    saverSettings = SaverSettings{};
    loadSettings();
    panelSettings = saverSettings;
}

// One run of the render loop on a canvas of width x height device pixels; frames of 0 runs until
// input or the page ends it, a rate of 0 reads the calendar. Returns when the run has ended.
EMSCRIPTEN_KEEPALIVE void webRun(int width, int height, double start, int rate, int frames)
{
    saverSettings = panelSettings;
    webCanvasMode = {static_cast<int16_t>(width), static_cast<int16_t>(height), 32};
    setUpRun({webCanvasMode, static_cast<int64_t>(start), rate > 0 ? rate : 0, frames > 0 ? frames : 0});
    forgetPointer();
    renderThreadMain(nullptr);
}

// The longest side of a canvas the engine draws on.
EMSCRIPTEN_KEEPALIVE int webLargestSide()
{
    return TALUVEX_LARGEST_SIDE;
}

EMSCRIPTEN_KEEPALIVE int webKeepsRunning()
{
    return keepRunning.load(std::memory_order_relaxed);
}

EMSCRIPTEN_KEEPALIVE void webStop()
{
    keepRunning.store(false, std::memory_order_relaxed);
}

// The saver's input, in the canvas's device pixels.
EMSCRIPTEN_KEEPALIVE void webPointerMotion(int x, int y)
{
    if (notePointerAt(static_cast<int16_t>(x), static_cast<int16_t>(y)))
        webStop();
}

EMSCRIPTEN_KEEPALIVE void webKeyDown()
{
    noteKeyDown();
}

EMSCRIPTEN_KEEPALIVE void webFocusLost()
{
    noteFocusLost();
}

} // extern "C"

int main()
{
    webLoadSettings();
    return 0;
}
