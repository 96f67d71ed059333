// The product's fixed names: the version, the maker, the settings' registry keys, the window class
// and title, the saver's mutex, the icon. Read by the resource compiler, by the code and by the tests' scripts, so it
// holds nothing but #define lines of one literal each.
#pragma once

#define TALUVEX_NAME "Taluvex"             // the product; also the saver window's class and title
#define TALUVEX_MAKER "Brisendo Software"  // the maker, as the version block names it
#define TALUVEX_VERSION "1.5"              // the product version as text
#define TALUVEX_VERSION_NUMBERS 1, 5, 0, 0 // the same version as the version block's numbers
#define TALUVEX_SETTINGS_KEY "Software\\Brisendo Software\\Taluvex" // below HKEY_CURRENT_USER, read first and written
#define TALUVEX_FALLBACK_KEY "Software\\Taluvex"                    // read only when the main key cannot be opened
#define TALUVEX_WINDOW_CLASS "Taluvex"                              // the saver window's class; marks a running copy
#define TALUVEX_WINDOW_TITLE "Taluvex"                              // the saver window's title; marks a running copy
#define TALUVEX_COVER_CLASS "Taluvex cover" // the class of the black windows over the other monitors; their title on X
#define TALUVEX_SAVER_MUTEX "Taluvex saver" // the named mutex only the one running saver holds
#define TALUVEX_SETTINGS_MUTEX "Taluvex settings" // the named mutex only the one settings dialog's process holds
#define TALUVEX_ICON_ID 104                       // the window icon's resource id
#define TALUVEX_PROGRAM "taluvex"                 // the Linux program: its file, its messages, its settings folder
