# The native saver's Wayland tests, end to end on headless compositors the tests start: sway as an
# unprivileged user (its outputs read with grim, keys from wtype), and weston.
set(TALUVEX_WAYLAND_DIR ${CMAKE_CURRENT_LIST_DIR})
foreach(case "toplevel 1" "toplevel 2" "layer 1" "layer 2")
  string(REPLACE " " "." name "${case}")
  separate_arguments(arguments UNIX_COMMAND "${case}")
  add_test(NAME wayland.screen.${name} COMMAND ${TALUVEX_WAYLAND_DIR}/screen.sh ${CMAKE_BINARY_DIR} ${arguments})
  set_tests_properties(wayland.screen.${name} PROPERTIES TIMEOUT 120)
endforeach()
