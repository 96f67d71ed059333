# The native Linux saver: Xlib with MIT-SHM or a Wayland client, settings in a GLib key file and its
# GTK settings window, installed where xscreensaver finds its programs and their settings descriptions.
find_package(X11 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
# The settings window's toolkit.
pkg_check_modules(GTK4 REQUIRED IMPORTED_TARGET gtk4)
include(GNUInstallDirs)

# The key file, also linked by its unit test.
add_library(taluvex_keyfile OBJECT settings/keyfile_glib.cpp)
taluvex_target(taluvex_keyfile)
target_link_libraries(taluvex_keyfile PUBLIC taluvex_core PkgConfig::GLIB)

# The desktop's blank time, also linked by its unit test.
add_library(taluvex_blank OBJECT host/blank_glib.cpp)
taluvex_target(taluvex_blank)
target_link_libraries(taluvex_blank PUBLIC taluvex_core PkgConfig::GIO)

# The X display backend, the POSIX clock and the frame buffer on huge pages, for the saver and the benchmark that shows frames as it does.
add_library(taluvex_x11_backends OBJECT
  display/present_x11.cpp
  display/video_x11.cpp
  display/xconn_x11.cpp
  engine/clock_posix.cpp
  display/memory_linux.cpp
)
taluvex_target(taluvex_x11_backends)
target_link_libraries(taluvex_x11_backends PUBLIC taluvex_core X11::X11 X11::Xext)

# The Wayland display and the idle watcher: the protocols' client code generated from their XML
# (xdg-shell, the viewporter, the relative pointer and ext-idle-notify-v1 from wayland-protocols, the wlr layer shell and KDE's idle from
# this tree), compiled as C.
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
pkg_get_variable(WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
# A static library of the client code of protocols given as NAME XML pairs, their headers under
# display/protocols/ or wherever NAME's folder says, below the build's generated/ folder.
function(taluvex_wayland_protocols target)
  set(sources)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs protocol xml)
    set(generated ${CMAKE_BINARY_DIR}/generated/${protocol})
    get_filename_component(folder ${generated} DIRECTORY)
    add_custom_command(OUTPUT ${generated}-client.h ${generated}.c
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
                       COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${generated}-client.h
                       COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${generated}.c
                       DEPENDS ${xml} VERBATIM)
    list(APPEND sources ${generated}.c ${generated}-client.h)
  endwhile()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC PkgConfig::WAYLAND)
endfunction()
taluvex_wayland_protocols(taluvex_wayland_protocols
  display/protocols/xdg-shell ${WAYLAND_PROTOCOLS_DIR}/stable/xdg-shell/xdg-shell.xml
  display/protocols/viewporter ${WAYLAND_PROTOCOLS_DIR}/stable/viewporter/viewporter.xml
  display/protocols/relative-pointer-unstable-v1
  ${WAYLAND_PROTOCOLS_DIR}/unstable/relative-pointer/relative-pointer-unstable-v1.xml
  display/protocols/ext-idle-notify-v1 ${WAYLAND_PROTOCOLS_DIR}/staging/ext-idle-notify/ext-idle-notify-v1.xml
  display/protocols/wlr-layer-shell-unstable-v1 ${PROJECT_SOURCE_DIR}/display/protocols/wlr-layer-shell-unstable-v1.xml
  display/protocols/idle ${PROJECT_SOURCE_DIR}/display/protocols/idle.xml)

add_library(taluvex_wayland_backends OBJECT
  display/present_wayland.cpp
  display/video_wayland.cpp
  display/wlconn_wayland.cpp
)
taluvex_target(taluvex_wayland_backends)
target_link_libraries(taluvex_wayland_backends PUBLIC taluvex_core taluvex_wayland_protocols PkgConfig::WAYLAND)

add_executable(taluvex
  host/main_linux.cpp
  host/saver_linux.cpp
  host/saver_x11.cpp
  host/window_x11.cpp
  host/fps_x11.cpp
  host/saver_wayland.cpp
  host/window_wayland.cpp
  host/install_glib.cpp
  host/idle_linux.cpp
  host/idle_wayland.cpp
  host/idle_gdbus.cpp
  host/fps_wayland.cpp
  host/settings_gtk.cpp
)
taluvex_target(taluvex)
find_package(Threads REQUIRED)
target_link_libraries(taluvex PRIVATE taluvex_x11_backends taluvex_wayland_backends taluvex_keyfile taluvex_blank taluvex_core X11::X11 X11::Xext X11::Xrandr
                      X11::Xinerama Threads::Threads PkgConfig::GIO PkgConfig::GTK4)

# xscreensaver runs programs found on the PATH, but its settings dialog reads their settings
# descriptions from one folder of the system whatever the prefix: the first of these that is there
# (Debian's first), else Debian's.
set(TALUVEX_XSCREENSAVER_FOLDERS /usr/share/xscreensaver/config /usr/local/share/xscreensaver/config)
list(GET TALUVEX_XSCREENSAVER_FOLDERS 0 TALUVEX_XSCREENSAVER_READS)
foreach(folder ${TALUVEX_XSCREENSAVER_FOLDERS})
  if(IS_DIRECTORY ${folder})
    set(TALUVEX_XSCREENSAVER_READS ${folder})
    break()
  endif()
endforeach()
set(TALUVEX_XSCREENSAVER_CONFIG_DIR ${TALUVEX_XSCREENSAVER_READS} CACHE STRING
    "where taluvex.xml goes (default: the folder xscreensaver's settings dialog reads; a relative folder is below the prefix)")

# taluvex.xml first, so that a folder this user may not write stops the install before anything is
# in place; then the programs, the licence, the desktop entries and the man pages.
install(CODE "
  set(taluvex_xml_folder \"${TALUVEX_XSCREENSAVER_CONFIG_DIR}\")
  if(NOT IS_ABSOLUTE \"\${taluvex_xml_folder}\")
    set(taluvex_xml_folder \"\${CMAKE_INSTALL_PREFIX}/\${taluvex_xml_folder}\")
  endif()
  set(existing \"\$ENV{DESTDIR}\${taluvex_xml_folder}\")
  while(NOT EXISTS \"\${existing}\")
    get_filename_component(existing \"\${existing}\" DIRECTORY)
  endwhile()
  execute_process(COMMAND test -w \"\${existing}\" RESULT_VARIABLE unwritable)
  if(unwritable)
    message(FATAL_ERROR \"taluvex.xml goes to \$ENV{DESTDIR}\${taluvex_xml_folder}, which this user may not write: \"
                        \"install as root, or configure with -DTALUVEX_XSCREENSAVER_CONFIG_DIR=DIR for another folder \"
                        \"(a relative DIR is below the prefix)\")
  endif()
" COMPONENT xscreensaver)
install(FILES resources/taluvex.xml DESTINATION ${TALUVEX_XSCREENSAVER_CONFIG_DIR} COMPONENT xscreensaver)
# Said where it is read, after the file: the settings dialog shows nothing of a description it does
# not find (DESTDIR, a staging folder, is not part of where the file goes).
install(CODE "
  if(NOT \"\${taluvex_xml_folder}\" STREQUAL \"${TALUVEX_XSCREENSAVER_READS}\")
    message(NOTICE \"taluvex.xml went to \${taluvex_xml_folder}, but xscreensaver's settings dialog reads \"
                   \"${TALUVEX_XSCREENSAVER_READS}: it will list Taluvex with no settings until the file is there \"
                   \"(configure with -DTALUVEX_XSCREENSAVER_CONFIG_DIR=${TALUVEX_XSCREENSAVER_READS}, the default)\")
  endif()
" COMPONENT xscreensaver)
install(TARGETS taluvex taluvex-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The licence, and after it the notices of the protocol descriptions in the tree, whose code the
# saver is built with.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE TALUVEX_COPYRIGHT)
foreach(protocol wlr-layer-shell-unstable-v1 idle)
  file(READ ${PROJECT_SOURCE_DIR}/display/protocols/${protocol}.xml text)
  string(FIND "${text}" "<copyright>" start)
  string(FIND "${text}" "</copyright>" end)
  math(EXPR start "${start} + 11")
  math(EXPR length "${end} - ${start}")
  string(SUBSTRING "${text}" ${start} ${length} notice)
  string(REPLACE "<![CDATA[" "" notice "${notice}")
  string(REPLACE "]]>" "" notice "${notice}")
  string(APPEND TALUVEX_COPYRIGHT "\nThe Wayland protocol ${protocol} (display/protocols/${protocol}.xml):\n${notice}")
endforeach()
string(APPEND TALUVEX_COPYRIGHT "\nOn Debian systems, the complete text of the GNU Lesser General Public License version 2.1 "
                                "can be found in /usr/share/common-licenses/LGPL-2.1.\n")
file(WRITE ${CMAKE_BINARY_DIR}/copyright "${TALUVEX_COPYRIGHT}")
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The desktop entry screen-saver frameworks other than xscreensaver read; the programs by name on the PATH.
install(FILES resources/taluvex.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
# The settings window's entry in the application menu, under Settings, for GNOME, KDE and the rest.
install(FILES resources/taluvex-settings.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The man pages, compressed as the system keeps them.
set(TALUVEX_MAN_PAGES taluvex.6 taluvex-render.1)
foreach(page ${TALUVEX_MAN_PAGES})
  string(REGEX MATCH "[0-9]$" section ${page})
  add_custom_command(OUTPUT man/${page}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${page} man/${page}
                     COMMAND gzip -9nf man/${page}
                     DEPENDS ${PROJECT_SOURCE_DIR}/man/${page} VERBATIM)
  list(APPEND TALUVEX_MAN_FILES ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(taluvex-man ALL DEPENDS ${TALUVEX_MAN_FILES})

if(NOT TALUVEX_SANITIZE AND NOT TALUVEX_SANITIZE_THREADS)
  include(cmake/package.cmake)
endif()
