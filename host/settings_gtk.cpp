// Owns the settings window: its controls, one per stored setting, the pixel size and the idle time,
// the settings they edit, the save on OK, and the preview, whose presentation backend hands the
// render loop's frames from its thread to the window's drawing area.
#include "host/settings_gtk.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "display/blocks.h"
#include "display/monotonic_posix.h"
#include "display/pacing.h"
#include "display/present.h"
#include "display/video.h"
#include "engine/render.h"
#include "host/saver_linux.h"
#include "resources/labels.h"
#include "resources/product.h"
#include "settings/dialog.h"
#include "settings/keyfile.h"
#include "settings/pixelsize.h"

// The window's application id, which its desktop entry is named after, so that a desktop matches them.
static const char kSettingsAppId[] = TALUVEX_PROGRAM "-settings";
static const char kWindowTitle[] =
    TALUVEX_NAME " v." TALUVEX_VERSION " - " TALUVEX_LABEL_SETTINGS " / " TALUVEX_LABEL_SETTINGS_EN;

constexpr int kLabelWidth = 30; // characters of a label's line at most

// What the window edits and where it saves it.
static SaverSettings edited;                          // the settings as the controls show them
static int32_t editedPixelSize = kPixelSizeAutomatic; // the pixel size the window shows
static int64_t loadedIdle = 0;      // the idle time the key file gave when the window opened; 0 for none
static int64_t editedIdle = 0;      // the idle time the window shows; 0 for none, which --idle auto fits to the desktop
static std::string keyPath;         // the key file
static SaverOptions previewOptions; // the preview's size, clock, pacing and budget

// The window and its controls.
static GtkWidget* window = nullptr;
static GtkWidget* okButton = nullptr;
static GtkWidget* cancelButton = nullptr;
static GtkWidget* errorLabel = nullptr;          // why the last OK saved nothing
static GtkWidget* spins[kSettingCount + 1] = {}; // the spin buttons, whose typed text OK takes first; null-ended
static bool windowDone = false;                  // the window has closed: the main loop ends

// The preview: the render loop on the saver's render thread, presenting into the frames' screen, and
// the shown screen (the frames' pixels as blocks of the pixel size) handed over to the window.
static GtkWidget* previewArea = nullptr;
static cairo_surface_t* previewSurface = nullptr; // the shown screen as the window paints it
static bool previewRunning = false;               // a render thread has been started and not joined
static PresentSetup previewRun = {{1, 0, 0, 0, 0, 0, 0}, 0, -1, nullptr}; // the run's set-up
static uint32_t* previewScreen = nullptr;      // the frames' screen, frameWidth x frameHeight, the render thread's
static uint32_t* previewShown = nullptr;       // the shown screen, width x height, under previewLock
static std::mutex previewLock;                 // guards previewShown and previewFresh
static bool previewFresh = false;              // previewShown holds a flip the window has not taken
static std::atomic<bool> previewQueued{false}; // the window's taking of a flip is queued
static PaceClock previewPacing = {monotonicMicroseconds, -1, 0, 0}; // the pacing of the run's frames

// One bitmap of the preview: its pixels, 32 bits each.
struct PreviewBitmap {
    int width, height;
    uint32_t* pixels;
};

static void previewSetUp(const PresentSetup& setup)
{
    previewRun = setup;
    previewPacing = {monotonicMicroseconds, -1, 0, 0};
    std::free(previewScreen);
    previewScreen = static_cast<uint32_t*>(
        std::calloc(static_cast<size_t>(setup.shown.frameWidth) * static_cast<size_t>(setup.shown.frameHeight), 4));
}

static void* previewMakeBitmap(int width, int height, int bitsPerPixel, const void* initialBits)
{
    PreviewBitmap* bitmap = static_cast<PreviewBitmap*>(std::calloc(1, sizeof(PreviewBitmap)));
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    uint32_t* pixels =
        bitsPerPixel == 32 && bitmap ? static_cast<uint32_t*>(std::calloc(bytes ? bytes : 1, 1)) : nullptr;
    if (!pixels) {
        std::free(bitmap);
        return nullptr;
    }
    *bitmap = {width, height, pixels};
    if (initialBits)
        std::memcpy(pixels, initialBits, bytes);
    return bitmap;
}

// The frame is taken whole, as far as its byte count goes.
static void previewUpload(void* handle, const PresentFrame& frame)
{
    PreviewBitmap* bitmap = static_cast<PreviewBitmap*>(handle);
    if (!bitmap || frame.bitsPerPixel != 32)
        return;
    const int64_t room = int64_t{bitmap->width} * bitmap->height * 4;
    const int64_t bytes = frame.byteCount < room ? frame.byteCount : room;
    if (bytes > 0)
        std::memcpy(bitmap->pixels, frame.pixels, static_cast<size_t>(bytes));
}

static void previewBlit(void* handle, int x, int y, int width, int height)
{
    const PreviewBitmap* bitmap = static_cast<const PreviewBitmap*>(handle);
    const int screenWidth = previewRun.shown.frameWidth, screenHeight = previewRun.shown.frameHeight;
    if (!bitmap || !previewScreen)
        return;
    const int right = std::min({x + width, x + bitmap->width, screenWidth});
    const int bottom = std::min({y + height, y + bitmap->height, screenHeight});
    const int left = x > 0 ? x : 0, top = y > 0 ? y : 0;
    for (int row = top; row < bottom && left < right; row++)
        std::memcpy(previewScreen + static_cast<size_t>(row) * screenWidth + left,
                    bitmap->pixels + static_cast<size_t>(row - y) * bitmap->width + (left - x),
                    static_cast<size_t>(right - left) * 4);
}

// Gives the window the picture of the last flip; queued from the render thread.
static gboolean previewTake(gpointer)
{
    previewQueued.store(false);
    if (previewSurface) {
        std::lock_guard<std::mutex> held(previewLock);
        if (previewFresh && previewShown) {
            cairo_surface_flush(previewSurface);
            unsigned char* data = cairo_image_surface_get_data(previewSurface);
            const int stride = cairo_image_surface_get_stride(previewSurface);
            const int width = cairo_image_surface_get_width(previewSurface);
            for (int row = 0; row < cairo_image_surface_get_height(previewSurface); row++)
                std::memcpy(data + static_cast<size_t>(row) * stride, previewShown + static_cast<size_t>(row) * width,
                            static_cast<size_t>(width) * 4);
            cairo_surface_mark_dirty(previewSurface);
        }
        previewFresh = false;
    }
    if (previewArea)
        gtk_widget_queue_draw(previewArea);
    return G_SOURCE_REMOVE;
}

// The frames' screen as blocks of the pixel size, centred on the shown screen, whose rest is black.
static void previewFlip()
{
    const ShownScreen& shown = previewRun.shown;
    if (!previewScreen)
        return;
    {
        std::lock_guard<std::mutex> held(previewLock);
        if (!previewShown)
            return;
        expandBlocks<uint32_t, uint32_t>(previewScreen, static_cast<size_t>(shown.frameWidth) * 4,
                                         previewShown + static_cast<size_t>(shown.top) * shown.width + shown.left,
                                         static_cast<size_t>(shown.width) * 4, shown.size,
                                         {0, 0, shown.frameWidth, shown.frameHeight},
                                         [](uint32_t pixel) { return pixel; });
        previewFresh = true;
    }
    if (!previewQueued.exchange(true))
        g_idle_add(previewTake, nullptr);
}

static void previewFreeBitmap(void* handle)
{
    PreviewBitmap* bitmap = static_cast<PreviewBitmap*>(handle);
    if (bitmap)
        std::free(bitmap->pixels);
    std::free(bitmap);
}

// Waits out the run's delay after each frame, and as long again for each quiet frame, unless the
// stop comes first.
static bool previewWaitUntil(int64_t until)
{
    while (true) {
        const int64_t left = until - monotonicMicroseconds();
        if (left <= 0)
            return false;
        pollfd watched = {previewRun.wakeFd, POLLIN, 0};
        if (poll(&watched, 1, static_cast<int>((left + 999) / 1000)) > 0 && (watched.revents & POLLIN))
            return true;
    }
}

static int previewPace(int quietFrames)
{
    return paceFrame(previewPacing, previewWaitUntil, previewRun.delay, quietFrames, false);
}

// The window stays when the loop ends: its last frame stays in the preview.
static void previewRequestClose()
{
}

static const PresentBackend kPreviewPresent = {previewSetUp, previewMakeBitmap,   previewUpload,
                                               previewBlit,  previewFlip,         previewFreeBitmap,
                                               previewPace,  previewRequestClose, &previewPacing};

static void stopPreview()
{
    if (!previewRunning)
        return;
    saverStop();
    saverJoinRender();
    previewRunning = false;
}

// The preview starts again with the settings as the window shows them, at the pixel size chosen
// (automatic is one frame pixel to a pixel of the window, which GTK already scales to the display),
// with the command line's clock from its first second and its whole budget.
static void startPreview()
{
    stopPreview();
    saverSettings = edited;
    const ShownScreen shown =
        shownScreen(previewOptions.windowWidth, previewOptions.windowHeight, pixelSizeInEffect(editedPixelSize, 1));
    {
        std::lock_guard<std::mutex> held(previewLock);
        std::memset(previewShown, 0, static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height) * 4);
    }
    presentUse(kPreviewPresent);
    presentSetUp({shown, previewOptions.delay, saverWakeFd(), nullptr});
    const bool simulated = previewOptions.simulatedRate > 0;
    setUpRun({{static_cast<int16_t>(shown.frameWidth), static_cast<int16_t>(shown.frameHeight), 32},
              simulated ? previewOptions.startTime : 0,
              previewOptions.simulatedRate,
              previewOptions.frames});
    saverClearWake();
    previewRunning = saverStartRender();
}

static void drawPreview(GtkDrawingArea*, cairo_t* cairo, int, int, gpointer)
{
    cairo_set_source_surface(cairo, previewSurface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
    cairo_paint(cairo);
}

// Ends the window: the preview stopped, the main loop told.
static void finish()
{
    stopPreview();
    windowDone = true;
}

// Takes what is typed in each spin (text out of its range is refused and the spin keeps its value),
// then saves under the save lock as --save does: the eleven settings and the pixel size always, the
// idle time when it was changed here, everything else in the file as it was.
static void saveAndClose()
{
    for (GtkWidget** spin = spins; *spin; spin++)
        gtk_spin_button_update(GTK_SPIN_BUTTON(*spin));
    std::string error;
    const int64_t* idle = editedIdle != loadedIdle ? &editedIdle : nullptr;
    if (!lockKeyFile(keyPath.c_str(), error) || !saveKeyFile(keyPath.c_str(), edited, error, &editedPixelSize, idle)) {
        const std::string message = "cannot save the settings: " + error;
        std::fprintf(stderr, TALUVEX_PROGRAM ": %s\n", message.c_str());
        gtk_label_set_text(GTK_LABEL(errorLabel), message.c_str());
        gtk_widget_set_visible(errorLabel, TRUE);
        return;
    }
    finish();
}

static void okClicked(GtkButton*, gpointer)
{
    saveAndClose();
}

static void cancelClicked(GtkButton*, gpointer)
{
    finish();
}

static gboolean closeRequested(GtkWindow*, gpointer)
{
    finish();
    return TRUE;
}

static gboolean stopSignal(gpointer)
{
    finish();
    return G_SOURCE_CONTINUE;
}

// Enter is OK and Escape is Cancel wherever the focus is, as in the Windows dialog, but on a button,
// which takes Enter itself, and in an open list, which takes both.
static gboolean keyPressed(GtkEventControllerKey*, guint key, guint, GdkModifierType modifiers, gpointer)
{
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window));
    const bool inList = focus && gtk_widget_get_ancestor(focus, GTK_TYPE_POPOVER);
    const bool onButton = focus && (focus == okButton || focus == cancelButton);
    if (inList || (modifiers & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SHIFT_MASK)))
        return FALSE;
    if (key == GDK_KEY_Escape) {
        finish();
        return TRUE;
    }
    if ((key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) && !onButton) {
        saveAndClose();
        return TRUE;
    }
    return FALSE;
}

// A label cell: the Russian above, the English under it, dimmed, as the page shows them; a long label
// wraps, so that the window fits a small screen beside its preview.
static GtkWidget* labelCell(const char* russian, const char* english)
{
    GtkWidget* cell = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* first = gtk_label_new(russian);
    GtkWidget* second = gtk_label_new(english);
    for (GtkWidget* label : {first, second}) {
        gtk_label_set_xalign(GTK_LABEL(label), 0);
        gtk_label_set_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_width_chars(GTK_LABEL(label), kLabelWidth);
        gtk_label_set_max_width_chars(GTK_LABEL(label), kLabelWidth);
    }
    gtk_widget_add_css_class(second, "dim-label");
    gtk_box_append(GTK_BOX(cell), first);
    gtk_box_append(GTK_BOX(cell), second);
    return cell;
}

static const SettingField* fieldOfSpin(SettingRange SaverSettings::*spin)
{
    for (const SettingField& field : kSettingFields) {
        if (field.spin == spin)
            return &field;
    }
    return nullptr;
}

static const SettingField* fieldOfNumber(int16_t SaverSettings::*number)
{
    for (const SettingField& field : kSettingFields) {
        if (field.number == number)
            return &field;
    }
    return nullptr;
}

static const SettingField* fieldOfFlag(uint8_t SaverSettings::*flag)
{
    for (const SettingField& field : kSettingFields) {
        if (field.flag == flag)
            return &field;
    }
    return nullptr;
}

static void settingSpun(GtkSpinButton* spin, gpointer field)
{
    setSettingNumber(edited, *static_cast<const SettingField*>(field), gtk_spin_button_get_value_as_int(spin));
    startPreview();
}

static void idleSpun(GtkSpinButton* spin, gpointer)
{
    editedIdle = gtk_spin_button_get_value_as_int(spin);
}

// A spin over bounds, stepping by step; Enter in it is the window's.
static GtkWidget* spinOf(int32_t value, SpinBounds bounds, int step)
{
    GtkAdjustment* adjustment = gtk_adjustment_new(value, bounds.lower, bounds.upper, step, step * 5.0, 0);
    GtkWidget* spin = gtk_spin_button_new(adjustment, 0, 0);
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);
    gtk_spin_button_set_update_policy(GTK_SPIN_BUTTON(spin), GTK_UPDATE_IF_VALID);
    GtkWidget** slot = spins;
    while (*slot)
        slot++;
    *slot = spin;
    return spin;
}

// A spin of a range setting, its bounds its range and the stored value.
static GtkWidget* settingSpin(SettingRange SaverSettings::*member)
{
    const SettingField* field = fieldOfSpin(member);
    const SettingRange range = {(edited.*member).value, (SaverSettings{}.*member).minimum,
                                (SaverSettings{}.*member).maximum, (SaverSettings{}.*member).step};
    GtkWidget* spin = spinOf(range.value, spinBounds(range), range.step);
    g_signal_connect(spin, "value-changed", G_CALLBACK(settingSpun), const_cast<SettingField*>(field));
    return spin;
}

static void settingChecked(GtkCheckButton* check, gpointer field)
{
    setSettingNumber(edited, *static_cast<const SettingField*>(field), gtk_check_button_get_active(check) ? 1 : 0);
    startPreview();
}

static GtkWidget* settingCheck(uint8_t SaverSettings::*member)
{
    GtkWidget* check = gtk_check_button_new();
    gtk_check_button_set_active(GTK_CHECK_BUTTON(check), edited.*member != 0);
    g_signal_connect(check, "toggled", G_CALLBACK(settingChecked), const_cast<SettingField*>(fieldOfFlag(member)));
    return check;
}

// A list whose entry n stands for the value first + n; a stored value of no entry selects none and
// is kept until one is chosen.
static GtkWidget* listOf(const char* const* names, int count, int first, int32_t value)
{
    GtkStringList* list = gtk_string_list_new(nullptr);
    for (int k = 0; k < count; k++)
        gtk_string_list_append(list, names[k]);
    GtkWidget* dropDown = gtk_drop_down_new(G_LIST_MODEL(list), nullptr);
    const bool listed = value >= first && value < first + count;
    gtk_drop_down_set_selected(GTK_DROP_DOWN(dropDown),
                               listed ? static_cast<guint>(value - first) : GTK_INVALID_LIST_POSITION);
    g_object_set_data(G_OBJECT(dropDown), "first", GINT_TO_POINTER(first));
    return dropDown;
}

static void settingChosen(GtkDropDown* dropDown, GParamSpec*, gpointer field)
{
    const guint selected = gtk_drop_down_get_selected(dropDown);
    if (selected == GTK_INVALID_LIST_POSITION)
        return;
    const int first = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(dropDown), "first"));
    setSettingNumber(edited, *static_cast<const SettingField*>(field), first + static_cast<int32_t>(selected));
    startPreview();
}

static void pixelSizeChosen(GtkDropDown* dropDown, GParamSpec*, gpointer)
{
    const guint selected = gtk_drop_down_get_selected(dropDown);
    if (selected == GTK_INVALID_LIST_POSITION)
        return;
    editedPixelSize = static_cast<int32_t>(selected);
    startPreview();
}

static GtkWidget* settingList(int16_t SaverSettings::*member, const char* const* names, int count, int first)
{
    GtkWidget* dropDown = listOf(names, count, first, edited.*member);
    g_signal_connect(dropDown, "notify::selected", G_CALLBACK(settingChosen),
                     const_cast<SettingField*>(fieldOfNumber(member)));
    return dropDown;
}

// The thread's priority, 1..3, and the video modes by res, as the Windows dialog names them.
static const char* const kPriorityNames[] = {
    TALUVEX_LABEL_PRIORITY_LOW " / " TALUVEX_LABEL_PRIORITY_LOW_EN,
    TALUVEX_LABEL_PRIORITY_NORMAL " / " TALUVEX_LABEL_PRIORITY_NORMAL_EN,
    TALUVEX_LABEL_PRIORITY_HIGH " / " TALUVEX_LABEL_PRIORITY_HIGH_EN,
};
static const char* const kVideoModeNames[kVideoModeCount] = {
    TALUVEX_LABEL_DESKTOP_MODE " / " TALUVEX_LABEL_DESKTOP_MODE_EN, TALUVEX_FIXED_VIDEO_MODES(TALUVEX_VIDEO_MODE_NAME)};

// The rows in the Windows dialog's order, then the pixel size and the idle time.
static GtkWidget* settingsGrid()
{
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    int row = 0;
    const auto add = [&](GtkWidget* label, GtkWidget* control) {
        gtk_widget_set_valign(control, GTK_ALIGN_CENTER);
        gtk_widget_set_halign(control, GTK_ALIGN_START);
        gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), control, 1, row, 1, 1);
        row++;
    };
    add(labelCell(TALUVEX_LABEL_QUALITY, TALUVEX_LABEL_QUALITY_EN), settingSpin(&SaverSettings::quality));
    add(labelCell(TALUVEX_LABEL_ZOOM, TALUVEX_LABEL_ZOOM_EN), settingSpin(&SaverSettings::zoom));
    add(labelCell(TALUVEX_LABEL_LIFETIME, TALUVEX_LABEL_LIFETIME_EN), settingSpin(&SaverSettings::lifeTimeOneFig));
    add(labelCell(TALUVEX_LABEL_MORPHING, TALUVEX_LABEL_MORPHING_EN), settingSpin(&SaverSettings::countStepMorphing));
    add(labelCell(TALUVEX_LABEL_DEFORMATION, TALUVEX_LABEL_DEFORMATION_EN),
        settingSpin(&SaverSettings::intensityDeformation));
    GtkWidget* notReplay = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_append(GTK_BOX(notReplay), settingSpin(&SaverSettings::countNotReplay));
    gtk_box_append(GTK_BOX(notReplay), gtk_label_new(TALUVEX_LABEL_NOT_REPLAY_AFTER));
    add(labelCell(TALUVEX_LABEL_NOT_REPLAY_BEFORE, TALUVEX_LABEL_NOT_REPLAY_EN), notReplay);
    add(labelCell(TALUVEX_LABEL_PRIORITY, TALUVEX_LABEL_PRIORITY_EN),
        settingList(&SaverSettings::priorityThread, kPriorityNames, 3, 1));
    add(labelCell(TALUVEX_LABEL_VIDEO_MODE, TALUVEX_LABEL_VIDEO_MODE_EN),
        settingList(&SaverSettings::res, kVideoModeNames, kVideoModeCount, 0));
    add(labelCell(TALUVEX_LABEL_COLOUR, TALUVEX_LABEL_COLOUR_EN), settingCheck(&SaverSettings::onColor));
    add(labelCell(TALUVEX_LABEL_BRIGHTNESS, TALUVEX_LABEL_BRIGHTNESS_EN), settingSpin(&SaverSettings::brightness));
    add(labelCell(TALUVEX_LABEL_LIGHTING, TALUVEX_LABEL_LIGHTING_EN), settingCheck(&SaverSettings::on3D));

    // The pixel sizes: automatic, then 1..8 by number.
    char numbers[TALUVEX_LARGEST_PIXEL_SIZE][4];
    const char* sizes[TALUVEX_LARGEST_PIXEL_SIZE + 1] = {TALUVEX_LABEL_PIXEL_SIZE_AUTOMATIC
                                                         " / " TALUVEX_LABEL_PIXEL_SIZE_AUTOMATIC_EN};
    for (int size = 1; size <= TALUVEX_LARGEST_PIXEL_SIZE; size++) {
        std::snprintf(numbers[size - 1], sizeof numbers[size - 1], "%d", size);
        sizes[size] = numbers[size - 1];
    }
    GtkWidget* pixelSize = listOf(sizes, TALUVEX_LARGEST_PIXEL_SIZE + 1, kPixelSizeAutomatic, editedPixelSize);
    g_signal_connect(pixelSize, "notify::selected", G_CALLBACK(pixelSizeChosen), nullptr);
    add(labelCell(TALUVEX_LABEL_PIXEL_SIZE, TALUVEX_LABEL_PIXEL_SIZE_EN), pixelSize);

    GtkWidget* idle = spinOf(static_cast<int32_t>(editedIdle), {0, TALUVEX_MOST_IDLE_SECONDS}, 60);
    g_signal_connect(idle, "value-changed", G_CALLBACK(idleSpun), nullptr);
    add(labelCell(TALUVEX_LABEL_IDLE, TALUVEX_LABEL_IDLE_EN), idle);
    return grid;
}

// The settings beside the preview, the error line under them, OK and Cancel at the bottom; the focus
// starts on the first setting, as in the Windows dialog.
static void buildWindow()
{
    window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), kWindowTitle);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_widget_set_margin_start(page, 12);
    gtk_widget_set_margin_end(page, 12);
    gtk_widget_set_margin_top(page, 12);
    gtk_widget_set_margin_bottom(page, 12);
    GtkWidget* body = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 18);
    gtk_box_append(GTK_BOX(body), settingsGrid());
    previewArea = gtk_drawing_area_new();
    gtk_drawing_area_set_content_width(GTK_DRAWING_AREA(previewArea), previewOptions.windowWidth);
    gtk_drawing_area_set_content_height(GTK_DRAWING_AREA(previewArea), previewOptions.windowHeight);
    gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(previewArea), drawPreview, nullptr, nullptr);
    gtk_widget_set_valign(previewArea, GTK_ALIGN_START);
    gtk_widget_set_halign(previewArea, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(body), previewArea);
    gtk_box_append(GTK_BOX(page), body);

    errorLabel = gtk_label_new("");
    gtk_label_set_wrap(GTK_LABEL(errorLabel), TRUE);
    gtk_label_set_xalign(GTK_LABEL(errorLabel), 0);
    gtk_widget_add_css_class(errorLabel, "error");
    gtk_widget_set_visible(errorLabel, FALSE);
    gtk_box_append(GTK_BOX(page), errorLabel);

    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    okButton = gtk_button_new_with_label(TALUVEX_LABEL_OK);
    cancelButton = gtk_button_new_with_label(TALUVEX_LABEL_CANCEL);
    gtk_widget_add_css_class(okButton, "suggested-action");
    g_signal_connect(okButton, "clicked", G_CALLBACK(okClicked), nullptr);
    g_signal_connect(cancelButton, "clicked", G_CALLBACK(cancelClicked), nullptr);
    gtk_box_append(GTK_BOX(buttons), okButton);
    gtk_box_append(GTK_BOX(buttons), cancelButton);
    gtk_box_append(GTK_BOX(page), buttons);
    gtk_window_set_child(GTK_WINDOW(window), page);
    gtk_window_set_default_widget(GTK_WINDOW(window), okButton);
    gtk_window_set_focus(GTK_WINDOW(window), spins[0]);

    GtkEventController* keys = gtk_event_controller_key_new();
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    g_signal_connect(keys, "key-pressed", G_CALLBACK(keyPressed), nullptr);
    gtk_widget_add_controller(window, keys);
    g_signal_connect(window, "close-request", G_CALLBACK(closeRequested), nullptr);
}

int runSettingsGtk(const SaverOptions& options, const SaverSettings& settings, int32_t pixelSize)
{
    edited = settings;
    editedPixelSize = pixelSize;
    previewOptions = options;
    keyPath = keyFilePath();
    // A stored time the file does not hold well is shown as none, and saved only if changed here.
    std::string unread;
    int64_t stored = 0;
    loadedIdle = editedIdle = keyFileIdleSeconds(keyPath.c_str(), stored, unread) ? stored : 0;
    g_set_prgname(kSettingsAppId);
    // GDK's names of its backends for the display --platform asked for.
    if (options.platform != PlatformAutomatic)
        gdk_set_allowed_backends(options.platform == PlatformWayland ? "wayland" : "x11");
    if (!options.display.empty())
        g_setenv("DISPLAY", options.display.c_str(), TRUE);
    if (!gtk_init_check()) {
        std::fprintf(stderr,
                     TALUVEX_PROGRAM ": cannot open a display for the settings window (neither $WAYLAND_DISPLAY "
                                     "nor $DISPLAY names one that answers)\n");
        return 1;
    }
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        g_unix_signal_add(signal, stopSignal, nullptr);

    const ShownScreen shown = shownScreen(options.windowWidth, options.windowHeight, 1);
    previewShown =
        static_cast<uint32_t*>(std::calloc(static_cast<size_t>(shown.width) * static_cast<size_t>(shown.height), 4));
    previewSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shown.width, shown.height);
    if (!previewShown || cairo_surface_status(previewSurface) != CAIRO_STATUS_SUCCESS) {
        std::fputs(TALUVEX_PROGRAM ": not enough memory for the settings window's preview\n", stderr);
        return 1;
    }
    buildWindow();
    gtk_window_present(GTK_WINDOW(window));
    startPreview();
    while (!windowDone)
        g_main_context_iteration(nullptr, TRUE);

    previewArea = nullptr;
    gtk_window_destroy(GTK_WINDOW(window));
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
    {
        std::lock_guard<std::mutex> held(previewLock);
        std::free(previewShown);
        previewShown = nullptr;
    }
    cairo_surface_destroy(previewSurface);
    previewSurface = nullptr;
    std::free(previewScreen);
    previewScreen = nullptr;
    return 0;
}
