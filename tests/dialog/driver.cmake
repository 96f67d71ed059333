# The settings dialog's test driver, a console program built beside taluvex.scr in the Windows build.
add_executable(taluvex-dialog-driver ${PROJECT_SOURCE_DIR}/tests/dialog/driver.cpp
  ${PROJECT_SOURCE_DIR}/tests/wine/probe_output.cpp)
taluvex_target(taluvex-dialog-driver)
set_target_properties(taluvex-dialog-driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/dialog)
target_link_options(taluvex-dialog-driver PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(taluvex-dialog-driver PRIVATE user32)
