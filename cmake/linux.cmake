# The native Linux saver: Xlib with MIT-SHM, settings in a GLib key file, installed where
# xscreensaver finds its programs and their settings descriptions.
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
include(GNUInstallDirs)

# The key file, also linked by its unit test.
add_library(taluvex_keyfile OBJECT settings/keyfile_glib.cpp)
taluvex_target(taluvex_keyfile)
target_link_libraries(taluvex_keyfile PUBLIC taluvex_core PkgConfig::GLIB)

add_executable(taluvex
  host/main_x11.cpp
  host/window_x11.cpp
  host/fps_x11.cpp
  display/present_x11.cpp
  display/video_x11.cpp
  display/xconn_x11.cpp
  engine/clock_posix.cpp
)
taluvex_target(taluvex)
find_package(Threads REQUIRED)
target_link_libraries(taluvex PRIVATE taluvex_keyfile taluvex_core X11::X11 X11::Xext X11::Xrandr X11::Xinerama
                      Threads::Threads)

# xscreensaver runs programs found on the PATH and reads their settings descriptions from this folder
# below the prefix (Debian's xscreensaver: /usr/share/xscreensaver/config, so install with --prefix /usr).
set(TALUVEX_XSCREENSAVER_CONFIG_DIR ${CMAKE_INSTALL_DATADIR}/xscreensaver/config CACHE STRING
    "where taluvex.xml goes, below the install prefix")
install(TARGETS taluvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/taluvex.xml DESTINATION ${TALUVEX_XSCREENSAVER_CONFIG_DIR})
