// The settings' labels as the dialog shows them, with the English the page and the Linux settings
// window put under each. Read by the resource compiler, by the page's host and by the Linux settings
// window, so it holds nothing but #define lines of one literal each, in UTF-8.
#pragma once

#define TALUVEX_LABEL_QUALITY "Качество (10-300):" // quality's spin
#define TALUVEX_LABEL_QUALITY_EN "Quality"
#define TALUVEX_LABEL_ZOOM "Коэффициент уменьшения картинки (10-100%):" // zoom's spin
#define TALUVEX_LABEL_ZOOM_EN "Picture size, %"
#define TALUVEX_LABEL_LIFETIME "Число деформаций одной фигуры (0-800):" // lifeTimeOneFig's spin
#define TALUVEX_LABEL_LIFETIME_EN "Deformations of one figure"
#define TALUVEX_LABEL_MORPHING "Число шагов морфинга (0-800):" // countStepMorphing's spin
#define TALUVEX_LABEL_MORPHING_EN "Morphing steps"
#define TALUVEX_LABEL_DEFORMATION "Интенсивность деформации фигуры (1 - 10):" // intensityDeformation's spin
#define TALUVEX_LABEL_DEFORMATION_EN "Deformation strength"
#define TALUVEX_LABEL_NOT_REPLAY_BEFORE "Не повторять последние" // before countNotReplay's value
#define TALUVEX_LABEL_NOT_REPLAY_AFTER "фигур (ы)"               // and after it
#define TALUVEX_LABEL_NOT_REPLAY_EN "Do not repeat the last … figures"
#define TALUVEX_LABEL_BRIGHTNESS "Яркость (10 - 250):" // brightness's spin
#define TALUVEX_LABEL_BRIGHTNESS_EN "Brightness"
#define TALUVEX_LABEL_LIGHTING "Освещение" // the on3D box
#define TALUVEX_LABEL_LIGHTING_EN "Lighting"
#define TALUVEX_LABEL_COLOUR "Цвет" // the onColor box
#define TALUVEX_LABEL_COLOUR_EN "Colour"
#define TALUVEX_LABEL_PRIORITY "Приоритет потока" // the priority trackbar's group
#define TALUVEX_LABEL_PRIORITY_EN "Thread priority"
#define TALUVEX_LABEL_PRIORITY_LOW "Низкий" // the trackbar's three marks, priorityThread 1..3
#define TALUVEX_LABEL_PRIORITY_LOW_EN "Low"
#define TALUVEX_LABEL_PRIORITY_NORMAL "Нормальный"
#define TALUVEX_LABEL_PRIORITY_NORMAL_EN "Normal"
#define TALUVEX_LABEL_PRIORITY_HIGH "Высокий"
#define TALUVEX_LABEL_PRIORITY_HIGH_EN "High"
#define TALUVEX_LABEL_VIDEO_MODE "Видеорежим:" // the mode list, res
#define TALUVEX_LABEL_VIDEO_MODE_EN "Video mode (the Windows saver's)"
#define TALUVEX_LABEL_OK "OK" // the dialog's two buttons
#define TALUVEX_LABEL_CANCEL "Cancel"
#define TALUVEX_LABEL_SETTINGS "Настройки" // the dialog's caption, after the product and its version
#define TALUVEX_LABEL_SETTINGS_EN "Settings"

// The page's pixel size, which the dialog does not have: its label and its automatic choice.
#define TALUVEX_LABEL_PIXEL_SIZE "Размер пикселя"
#define TALUVEX_LABEL_PIXEL_SIZE_EN "Pixel size"
#define TALUVEX_LABEL_PIXEL_SIZE_AUTOMATIC "авто"
#define TALUVEX_LABEL_PIXEL_SIZE_AUTOMATIC_EN "automatic"

// The Linux settings window's idle time, which the dialog does not have: the idle watcher's wait, 0
// for none of its own (the watcher's auto then fits it to the desktop's blank).
#define TALUVEX_LABEL_IDLE "Время бездействия, с (0 — авто)"
#define TALUVEX_LABEL_IDLE_EN "Idle time before the saver, s (0: automatic)"

// The dialog's own texts at run time: the mode list's first entry (res 0) and the warning on a mode
// the system refuses.
#define TALUVEX_LABEL_DESKTOP_MODE "Текущий видеорежим"
#define TALUVEX_LABEL_DESKTOP_MODE_EN "the desktop's own"
#define TALUVEX_TEXT_MODE_REFUSED "Данный видеорежим не поддерживается Вашей системой"
#define TALUVEX_TEXT_MODE_REFUSED_CAPTION "Внимание!"
