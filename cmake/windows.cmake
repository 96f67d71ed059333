# The Windows build: the screen saver taluvex.scr from the portable core and the Win32 edges.
enable_language(RC)

# The Windows display backend and clock, for the saver and every program that drives them as it does.
add_library(taluvex_win32_backends OBJECT
  display/video_win32.cpp
  display/fullscreen_win32.cpp
  display/present_win32.cpp
  engine/clock_win32.cpp
  display/memory_libc.cpp
)
taluvex_target(taluvex_win32_backends)
target_link_libraries(taluvex_win32_backends PUBLIC taluvex_core ddraw gdi32 user32)

add_executable(taluvex WIN32
  settings/store_win32.cpp
  host/dialog_win32.cpp
  host/window_win32.cpp
  host/main_win32.cpp
  resources/taluvex.rc
)
taluvex_target(taluvex)
set_target_properties(taluvex PROPERTIES OUTPUT_NAME taluvex SUFFIX .scr)
set_source_files_properties(resources/taluvex.rc PROPERTIES
  OBJECT_DEPENDS "${PROJECT_SOURCE_DIR}/resources/taluvex.ico;${PROJECT_SOURCE_DIR}/resources/taluvex.manifest;${PROJECT_SOURCE_DIR}/resources/dialog.rc;${PROJECT_SOURCE_DIR}/resources/dialog_ids.h;${PROJECT_SOURCE_DIR}/resources/labels.h;${PROJECT_SOURCE_DIR}/resources/product.h")
target_include_directories(taluvex PRIVATE ${PROJECT_SOURCE_DIR}/resources)
# Only DLLs that Windows ships: the C++ and GCC run-times go in statically.
target_link_options(taluvex PRIVATE -static -static-libgcc -static-libstdc++ -mwindows)
target_link_libraries(taluvex PRIVATE taluvex_win32_backends taluvex_core ddraw gdi32 user32 comctl32 shell32 advapi32)

# Small Win32 programs that the Wine tests use to look at the saver from outside.
add_executable(wineprobe tests/wine/wineprobe.cpp tests/wine/probe_output.cpp)
taluvex_target(wineprobe)
target_link_options(wineprobe PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(wineprobe PRIVATE user32 gdi32 advapi32)

# The settings dialog's test driver.
include(${PROJECT_SOURCE_DIR}/tests/dialog/driver.cmake)

# The presentation backend's bitmaps checked under Wine, each frame buffer before a faulting page.
add_executable(presentprobe tests/wine/presentprobe.cpp tests/wine/readback_win32.cpp)
taluvex_target(presentprobe)
target_link_options(presentprobe PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(presentprobe PRIVATE taluvex_win32_backends)

# The presentation backend's showing checked under Wine: the screen after every flip of a script of frames.
add_executable(showprobe tests/wine/showprobe.cpp tests/wine/readback_win32.cpp tools/probe_screen_win32.cpp)
taluvex_target(showprobe)
target_link_options(showprobe PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(showprobe PRIVATE taluvex_win32_backends)

# A ddraw.dll that the Wine tests place beside the saver: it forwards to the system's and injects faults.
add_library(ddraw_fault SHARED tests/wine/ddraw/ddraw_fault.cpp)
taluvex_target(ddraw_fault)
set_target_properties(ddraw_fault PROPERTIES OUTPUT_NAME ddraw PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/ddraw)
target_link_options(ddraw_fault PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--kill-at)
