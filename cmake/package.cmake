# The Debian package of the Linux build: the saver, the renderer, the settings description where
# xscreensaver's settings dialog reads it, the man pages and the licence. `cpack` in the build
# folder makes taluvex_<version>_amd64.deb; its Depends come from dpkg-shlibdeps.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/product.h TALUVEX_MAKER_LINE REGEX "define TALUVEX_MAKER \"")
string(REGEX REPLACE ".*TALUVEX_MAKER \"([^\"]+)\".*" "\\1" TALUVEX_MAKER "${TALUVEX_MAKER_LINE}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME taluvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${TALUVEX_MAKER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fractal screen saver: iterated function systems by the chaos game")
set(CPACK_PACKAGE_DESCRIPTION "Taluvex fills the screen with iterated function systems drawn by the chaos game:
the figure drifts through small random deformations, then morphs into another of 26
built-in figures, optionally in a new random colour scheme, shaded brightest at the
centre. It runs in xscreensaver, on any window, or full screen on its own; the
headless renderer taluvex-render writes any frame or stretch of the animation.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Every path is laid out below a staging folder, the settings description's absolute one included.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TALUVEX_MAKER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xscreensaver)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
