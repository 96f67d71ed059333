# The browser build: the portable core in WebAssembly with the browser's edges, written with the page
# into one self-contained folder, page/ (index.html, its script and style, taluvex.js, taluvex.wasm).
set(TALUVEX_PAGE_DIR ${CMAKE_BINARY_DIR}/page)

add_executable(taluvex_web
  display/present_web.cpp
  display/video_web.cpp
  engine/clock_posix.cpp
  settings/store_web.cpp
  host/main_web.cpp
)
taluvex_target(taluvex_web)
target_link_libraries(taluvex_web PRIVATE taluvex_core)
set_target_properties(taluvex_web PROPERTIES OUTPUT_NAME taluvex SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${TALUVEX_PAGE_DIR})
# The flip waits for the browser's next animation frame through Asyncify; the frame buffers of a
# large canvas are made at set-up, so the memory may grow then.
# Debian's Emscripten runs its JavaScript helpers with Debian's node modules, which a node from
# elsewhere does not look in by itself.
set_property(TARGET taluvex_web PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
target_link_options(taluvex_web PRIVATE
  -sASYNCIFY -sMODULARIZE -sEXPORT_NAME=createTaluvex -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH
  -sINITIAL_MEMORY=64MB -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString -fno-exceptions)

set(TALUVEX_PAGE_FILES index.html page.js page.css)
foreach(file ${TALUVEX_PAGE_FILES})
  configure_file(${PROJECT_SOURCE_DIR}/web/${file} ${TALUVEX_PAGE_DIR}/${file} COPYONLY)
endforeach()
