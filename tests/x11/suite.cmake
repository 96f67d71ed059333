# The native Linux saver's tests: its key file and settings description as unit tests, and end to
# end on Xvfb, each test on an Xvfb of its own.
target_link_libraries(keyfile_test PRIVATE taluvex_keyfile)
target_link_libraries(xscreensaver_xml_test PRIVATE PkgConfig::GLIB)
target_compile_definitions(xscreensaver_xml_test PRIVATE TALUVEX_XML_PATH="${PROJECT_SOURCE_DIR}/resources/taluvex.xml")

add_executable(xprobe ${CMAKE_CURRENT_LIST_DIR}/xprobe.cpp)
taluvex_target(xprobe)
target_link_libraries(xprobe PRIVATE X11::X11)

set(TALUVEX_X11_DIR ${CMAKE_CURRENT_LIST_DIR})
foreach(variant 24 16 "24 noshm")
  string(REPLACE " " "." name "${variant}")
  separate_arguments(arguments UNIX_COMMAND "${variant}")
  add_test(NAME x11.frame.${name} COMMAND ${TALUVEX_X11_DIR}/frame.sh ${CMAKE_BINARY_DIR} ${arguments})
endforeach()
foreach(case key button move3 move2 focus)
  add_test(NAME x11.input.${case} COMMAND ${TALUVEX_X11_DIR}/input.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
foreach(case TERM INT HUP display)
  add_test(NAME x11.stop.${case} COMMAND ${TALUVEX_X11_DIR}/stop.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
set_tests_properties(x11.stop.TERM x11.stop.INT x11.stop.HUP x11.stop.display PROPERTIES TIMEOUT 120)
