# The native Linux saver's tests: its key file and settings description as unit tests, and end to
# end on Xvfb, each test on an Xvfb of its own.
target_link_libraries(keyfile_test PRIVATE taluvex_keyfile)
target_link_libraries(blank_test PRIVATE taluvex_blank)
# The saver's one run, over a display of the test's own.
find_package(Threads REQUIRED)
target_sources(saver_linux_test PRIVATE ${PROJECT_SOURCE_DIR}/host/saver_linux.cpp)
target_link_libraries(saver_linux_test PRIVATE Threads::Threads)
target_link_libraries(xscreensaver_xml_test PRIVATE PkgConfig::GLIB)
target_compile_definitions(xscreensaver_xml_test PRIVATE TALUVEX_XML_PATH="${PROJECT_SOURCE_DIR}/resources/taluvex.xml")

# The frame-rate overlay read back from a picture of the screen, for the X and the Wayland helpers.
add_library(taluvex_overlay_read OBJECT ${PROJECT_SOURCE_DIR}/tests/overlay/overlay_read.cpp)
taluvex_target(taluvex_overlay_read)
target_link_libraries(taluvex_overlay_read PUBLIC taluvex_core)

add_executable(xprobe ${CMAKE_CURRENT_LIST_DIR}/xprobe.cpp)
taluvex_target(xprobe)
target_link_libraries(xprobe PRIVATE taluvex_overlay_read taluvex_core X11::X11 X11::Xfixes)

add_library(nocompletion MODULE ${CMAKE_CURRENT_LIST_DIR}/nocompletion.cpp)
taluvex_target(nocompletion)
target_link_libraries(nocompletion PRIVATE X11::X11 X11::Xext ${CMAKE_DL_LIBS})

set(TALUVEX_X11_DIR ${CMAKE_CURRENT_LIST_DIR})
foreach(variant 24 16 15 8 "24 noshm" "16 sparse" "15 sparse")
  string(REPLACE " " "." name "${variant}")
  separate_arguments(arguments UNIX_COMMAND "${variant}")
  add_test(NAME x11.frame.${name} COMMAND ${TALUVEX_X11_DIR}/frame.sh ${CMAKE_BINARY_DIR} ${arguments})
endforeach()
# The exposure cases: placement, background, pixel size and zoom.
foreach(case dense lost sparse expose "expose window 0xFFFFFF 3 100" "expose window 0xFFFFFF 3 70" "expose root 0x204080 1 70"
             "expose root 0x204080 2 70")
  string(REPLACE " " "." name "${case}")
  separate_arguments(arguments UNIX_COMMAND "${case}")
  add_test(NAME x11.show.${name} COMMAND ${TALUVEX_X11_DIR}/show.sh ${CMAKE_BINARY_DIR} ${arguments})
endforeach()
foreach(case quiet overlay)
  add_test(NAME x11.pace.${case} COMMAND ${TALUVEX_X11_DIR}/pace.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
foreach(case key button move3 move2 focus look slow)
  add_test(NAME x11.input.${case} COMMAND ${TALUVEX_X11_DIR}/input.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
foreach(case key delete destroy move focus)
  add_test(NAME x11.window.${case} COMMAND ${TALUVEX_X11_DIR}/window.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
foreach(case broken not-a-number out-of-range saved fifo unsaved saved-link two-saves)
  add_test(NAME x11.keyfile.${case} COMMAND ${TALUVEX_X11_DIR}/keyfile.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
foreach(case fresh kept unparsable autostart stranger special limit race steps layouts xdg xfsz idle owner)
  add_test(NAME x11.install.${case} COMMAND ${TALUVEX_X11_DIR}/install.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
set_tests_properties(x11.install.owner PROPERTIES SKIP_RETURN_CODE 77)
foreach(case requests display)
  add_test(NAME x11.cli.${case} COMMAND ${TALUVEX_X11_DIR}/cli.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
foreach(case own window-id daemon-root daemon)
  add_test(NAME x11.source.${case} COMMAND ${TALUVEX_X11_DIR}/source.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
foreach(case window window-id)
  add_test(NAME x11.resize.${case} COMMAND ${TALUVEX_X11_DIR}/resize.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
foreach(case zoom80 zoom100 depth16 noshm root size2)
  add_test(NAME x11.fps.${case} COMMAND ${TALUVEX_X11_DIR}/fps.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
foreach(case TERM INT HUP display destroy)
  add_test(NAME x11.stop.${case} COMMAND ${TALUVEX_X11_DIR}/stop.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
set_tests_properties(x11.stop.TERM x11.stop.INT x11.stop.HUP x11.stop.display x11.stop.destroy PROPERTIES TIMEOUT 120)
add_test(NAME x11.daemon COMMAND ${TALUVEX_X11_DIR}/daemon.sh ${CMAKE_BINARY_DIR})
set_tests_properties(x11.daemon PROPERTIES RESOURCE_LOCK xscreensaver-user TIMEOUT 180)
foreach(case first primary xinerama root)
  add_test(NAME x11.monitors.${case} COMMAND ${TALUVEX_X11_DIR}/monitors.sh ${CMAKE_BINARY_DIR} ${case})
  set_tests_properties(x11.monitors.${case} PROPERTIES TIMEOUT 120)
endforeach()
# The pixel size: placement, depth, the size given (- for none, file: from the key file), Xft.dpi
# (- for none) and the size that must show.
foreach(case "window 24 1 - 1" "window 24 2 - 2" "window 24 3 - 3" "window 16 1 - 1" "window 16 2 - 2"
             "window 16 3 - 3" "full 24 1 - 1" "full 24 2 - 2" "full 24 3 - 3" "full 16 1 - 1" "full 16 2 - 2"
             "full 16 3 - 3" "window 24 - 96 1" "window 24 - 144 2" "window 24 - 192 2" "window 16 - 288 3"
             "window 24 1 192 1" "root 24 file:3 192 3" "root 24 - 192 2" "large 24 1 - 1" "large 24 2 - 2"
             "large 24 3 - 3" "large 16 1 - 1" "large 16 2 - 2" "large 15 1 - 1" "window 24 - - 1" "uhd 24 - - 2"
             "uhd 24 - 96 1")
  string(REPLACE " " "." name "${case}")
  string(REPLACE ":" "" name "${name}")
  separate_arguments(arguments UNIX_COMMAND "${case}")
  add_test(NAME x11.pixel.${name} COMMAND ${TALUVEX_X11_DIR}/pixel.sh ${CMAKE_BINARY_DIR} ${arguments})
  set_tests_properties(x11.pixel.${name} PROPERTIES TIMEOUT 120)
endforeach()
