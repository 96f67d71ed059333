# The Debian package of the Linux build: the saver, the renderer, the settings description where
# xscreensaver's settings dialog reads it, the desktop entries (the screen-saver frameworks' and the
# settings window's in the application menu), the man pages, the licence and the changelog. `cpack` in the build folder makes taluvex_<version>_amd64.deb; its Depends come from
# dpkg-shlibdeps.

# A fact of the product's headers: the literal of its #define.
function(taluvex_fact header name variable)
  file(STRINGS ${PROJECT_SOURCE_DIR}/resources/${header} line REGEX "define ${name} \"")
  string(REGEX REPLACE ".*${name} \"([^\"]+)\".*" "\\1" value "${line}")
  set(${variable} "${value}" PARENT_SCOPE)
endfunction()
taluvex_fact(product.h TALUVEX_MAKER TALUVEX_MAKER)
taluvex_fact(dialog_ids.h TALUVEX_MAKER_MAIL TALUVEX_MAKER_MAIL)
taluvex_fact(dialog_ids.h TALUVEX_MAKER_WEB TALUVEX_MAKER_WEB)

# The changelog's newest entry is this version's.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/changelog TALUVEX_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT TALUVEX_CHANGELOG_TOP MATCHES "^taluvex \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "resources/changelog begins with '${TALUVEX_CHANGELOG_TOP}', not an entry for ${PROJECT_VERSION}")
endif()
add_custom_command(OUTPUT doc/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/changelog doc/changelog
                   COMMAND gzip -9nf doc/changelog
                   DEPENDS ${PROJECT_SOURCE_DIR}/resources/changelog VERBATIM)
add_custom_target(taluvex-changelog ALL DEPENDS doc/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taluvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${TALUVEX_MAKER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fractal screen saver: iterated function systems by the chaos game")
set(CPACK_PACKAGE_DESCRIPTION "Taluvex fills the screen with iterated function systems drawn by the chaos
game: the figure drifts through small random deformations, then morphs into
another of 26 built-in figures, optionally in a new random colour scheme,
shaded brightest at the centre.
.
It runs on X11 under xscreensaver and natively on Wayland (GNOME, KDE
Plasma, sway, Hyprland). Each user runs taluvex --install once: on X it
joins the xscreensaver programs list; on a Wayland session the idle
watcher, taluvex --idle auto, starts at each log-in and shows the saver
before the desktop blanks the screen. taluvex --uninstall takes both out
again. The settings window, taluvex --settings (Taluvex in the
application menu's Settings), sets the figure with a live preview. It
also runs on any window or full screen on its own, and the headless
renderer taluvex-render writes any frame or stretch of the animation.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Every path is laid out below a staging folder, the settings description's absolute one included.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALUVEX_MAKER} <${TALUVEX_MAKER_MAIL}>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TALUVEX_MAKER_WEB})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xscreensaver)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
