// The browser host: what the page's script calls. It hands the page the table of settings with
// their labels (the dialog's own, from resources/labels.h), edits the panel's copy of them and of
// the pixel size, starts the render loop on the canvas at the pixel size in effect and passes the
// saver's input on to the portable input rules.
#include <emscripten.h>

#include <cstdint>

#include "display/present_web.h"
#include "display/video_web.h"
#include "engine/ranges.h"
#include "engine/render.h"
#include "host/input.h"
#include "resources/labels.h"
#include "settings/dialog.h"
#include "settings/pixelsize.h"
#include "settings/settings.h"
#include "settings/store.h"

// How the panel shows one setting: its label in Russian, as the dialog has it, and in English; the
// panel lists them in this order. The settings without a label mean nothing in a browser and are
// not shown: the thread's priority (the page runs on the browser's own thread) and the video mode
// (the browser never changes the display mode).
struct WebLabel {
    SettingRange SaverSettings::*spin;
    uint8_t SaverSettings::*flag;
    const char* russian;
    const char* english;
};

static const WebLabel kWebLabels[] = {
    {&SaverSettings::quality, nullptr, TALUVEX_LABEL_QUALITY, TALUVEX_LABEL_QUALITY_EN},
    {&SaverSettings::zoom, nullptr, TALUVEX_LABEL_ZOOM, TALUVEX_LABEL_ZOOM_EN},
    {&SaverSettings::lifeTimeOneFig, nullptr, TALUVEX_LABEL_LIFETIME, TALUVEX_LABEL_LIFETIME_EN},
    {&SaverSettings::countStepMorphing, nullptr, TALUVEX_LABEL_MORPHING, TALUVEX_LABEL_MORPHING_EN},
    {&SaverSettings::intensityDeformation, nullptr, TALUVEX_LABEL_DEFORMATION, TALUVEX_LABEL_DEFORMATION_EN},
    {&SaverSettings::countNotReplay, nullptr, TALUVEX_LABEL_NOT_REPLAY_BEFORE " … " TALUVEX_LABEL_NOT_REPLAY_AFTER,
     TALUVEX_LABEL_NOT_REPLAY_EN},
    {&SaverSettings::brightness, nullptr, TALUVEX_LABEL_BRIGHTNESS, TALUVEX_LABEL_BRIGHTNESS_EN},
    {nullptr, &SaverSettings::on3D, TALUVEX_LABEL_LIGHTING, TALUVEX_LABEL_LIGHTING_EN},
    {nullptr, &SaverSettings::onColor, TALUVEX_LABEL_COLOUR, TALUVEX_LABEL_COLOUR_EN},
};

static SaverSettings panelSettings;                  // what the panel shows and stores; a run starts from a copy
static int32_t panelPixelSize = kPixelSizeAutomatic; // the pixel size the panel shows and stores: 0 automatic, 1..8

static const SettingField* fieldAt(int index)
{
    return index >= 0 && index < kSettingCount ? &kSettingFields[index] : nullptr;
}

static const WebLabel* labelOf(const SettingField* field)
{
    if (!field)
        return nullptr;
    for (const WebLabel& label : kWebLabels) {
        if ((field->spin && label.spin == field->spin) || (field->flag && label.flag == field->flag))
            return &label;
    }
    return nullptr;
}

// A setting's default, bounds and step: a spin's own; a switch is 0 or 1.
static SettingRange panelRange(const SettingField* field)
{
    if (!field)
        return {0, 0, 0, 1};
    if (field->spin)
        return SaverSettings{}.*field->spin;
    return {static_cast<int16_t>(settingNumber(SaverSettings{}, *field)), 0, 1, 1};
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

// The kinds of setting the panel shows, as webSettingKind gives them.
EMSCRIPTEN_KEEPALIVE int webSettingKindSpin()
{
    return SettingKindSpin;
}

EMSCRIPTEN_KEEPALIVE int webSettingKindSwitch()
{
    return SettingKindSwitch;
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

// The stored settings over the defaults, into the panel; the pixel size stored beside them, read as
// they are read, is automatic when missing or outside 0..8.
EMSCRIPTEN_KEEPALIVE void webLoadSettings()
{
    saverSettings = SaverSettings{};
    loadSettings();
    panelSettings = saverSettings;
    panelPixelSize = kPixelSizeAutomatic;
    void* key = storeOpenKey(kSettingsKey);
    uint8_t data[kSettingReadCapacity];
    uint32_t size = kSettingReadCapacity;
    if (key && storeQueryValue(key, kPixelSizeName, data, &size)) {
        const int32_t stored = parseSettingText(data, size);
        panelPixelSize = pixelSizeStorable(stored) ? stored : kPixelSizeAutomatic;
    }
    if (key)
        storeCloseKey(key);
}

// The pixel size's row of the panel: its label, the label of its automatic choice, the largest size.
EMSCRIPTEN_KEEPALIVE const char* webPixelSizeLabel(int english, int automatic)
{
    if (automatic)
        return english ? TALUVEX_LABEL_PIXEL_SIZE_AUTOMATIC_EN : TALUVEX_LABEL_PIXEL_SIZE_AUTOMATIC;
    return english ? TALUVEX_LABEL_PIXEL_SIZE_EN : TALUVEX_LABEL_PIXEL_SIZE;
}

EMSCRIPTEN_KEEPALIVE int webPixelSizeLargest()
{
    return TALUVEX_LARGEST_PIXEL_SIZE;
}

EMSCRIPTEN_KEEPALIVE const char* webPixelSizeName()
{
    return kPixelSizeName;
}

EMSCRIPTEN_KEEPALIVE int webPixelSizeValue()
{
    return panelPixelSize;
}

// Sets the panel's pixel size (0 automatic) and stores it; anything else is not taken.
EMSCRIPTEN_KEEPALIVE void webSetPixelSize(int size)
{
    if (!pixelSizeStorable(size))
        return;
    panelPixelSize = size;
    void* key = storeOpenKey(kSettingsKey);
    if (!key)
        key = storeCreateKey(kSettingsKey);
    if (!key)
        return;
    char text[16];
    const int length = formatSettingText(size, text, sizeof text);
    storeSetValue(key, kPixelSizeName, text, static_cast<uint32_t>(length) + 1);
    storeCloseKey(key);
}

// The pixel size a run on a display of that scale (devicePixelRatio) gets: the panel's, or when
// automatic the scale rounded.
EMSCRIPTEN_KEEPALIVE int webPixelSizeFor(double scale)
{
    return pixelSizeInEffect(panelPixelSize, pixelSizeOfScale(scale));
}

// One run of the render loop on a canvas of width x height device pixels of a display of that
// scale, its frames drawn for the screen the pixel size in effect makes of the canvas; frames of 0
// runs until input or the page ends it, a rate of 0 reads the calendar. Returns when the run has
// ended.
EMSCRIPTEN_KEEPALIVE void webRun(int width, int height, double scale, double start, int rate, int frames)
{
    saverSettings = panelSettings;
    const ShownScreen shown = shownScreen(width, height, webPixelSizeFor(scale));
    presentSetUp({shown, 0, -1, nullptr});
    webCanvasMode = {static_cast<int16_t>(shown.frameWidth), static_cast<int16_t>(shown.frameHeight), 32};
    setUpRun({webCanvasMode, static_cast<int64_t>(start), rate > 0 ? rate : 0, frames > 0 ? frames : 0});
    inputReset();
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
    inputPointerAt(static_cast<int16_t>(x), static_cast<int16_t>(y));
}

EMSCRIPTEN_KEEPALIVE void webKeyDown()
{
    inputKeyPressed();
}

EMSCRIPTEN_KEEPALIVE void webFocusLost()
{
    inputFocusLost();
}

} // extern "C"

int main()
{
    presentUse(webPresent);
    videoUse(webVideo);
    webLoadSettings();
    return 0;
}
