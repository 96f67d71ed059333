# The browser build: the portable core in WebAssembly with the browser's edges, written with the page
# into one self-contained file, page/index.html (its style, the module with the WebAssembly inside
# it, and its script all written into the markup), which runs from disk as well as from a server.
set(TALUVEX_PAGE_DIR ${CMAKE_BINARY_DIR}/page)

add_executable(taluvex_web
  display/present_web.cpp
  display/video_web.cpp
  engine/clock_posix.cpp
  display/memory_libc.cpp
  settings/store_web.cpp
  host/main_web.cpp
)
taluvex_target(taluvex_web)
target_link_libraries(taluvex_web PRIVATE taluvex_core)
set_target_properties(taluvex_web PROPERTIES OUTPUT_NAME taluvex SUFFIX .js)
# The flip waits for the browser's next animation frame through Asyncify; the frame buffers of a
# large canvas are made at set-up, so the memory may grow then. The WebAssembly is carried inside
# the module, since a page opened from disk may not fetch a file beside it. The module runs on the
# page's thread (its panel) and in the worker that draws the canvas.
# Debian's Emscripten runs its JavaScript helpers with Debian's node modules, which a node from
# elsewhere does not look in by itself.
set_property(TARGET taluvex_web PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")
target_link_options(taluvex_web PRIVATE
  -sASYNCIFY -sMODULARIZE -sEXPORT_NAME=createTaluvex -sENVIRONMENT=web,worker -sALLOW_MEMORY_GROWTH
  -sINITIAL_MEMORY=64MB -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString -sSINGLE_FILE -fno-exceptions)

set(TALUVEX_PAGE_SOURCES ${PROJECT_SOURCE_DIR}/web/index.html ${PROJECT_SOURCE_DIR}/web/page.css
  ${PROJECT_SOURCE_DIR}/web/screen.js ${PROJECT_SOURCE_DIR}/web/page.js)
add_custom_command(OUTPUT ${TALUVEX_PAGE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TALUVEX_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TALUVEX_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -DMARKUP=${PROJECT_SOURCE_DIR}/web/index.html -DSTYLE=${PROJECT_SOURCE_DIR}/web/page.css
    -DMODULE=$<TARGET_FILE:taluvex_web> -DSCREEN=${PROJECT_SOURCE_DIR}/web/screen.js -DSCRIPT=${PROJECT_SOURCE_DIR}/web/page.js
    -DOUT=${TALUVEX_PAGE_DIR}/index.html -P ${PROJECT_SOURCE_DIR}/web/inline.cmake
  DEPENDS taluvex_web ${TALUVEX_PAGE_SOURCES} ${PROJECT_SOURCE_DIR}/web/inline.cmake
  COMMENT "Writing the page into page/index.html"
  VERBATIM)
add_custom_target(taluvex_page ALL DEPENDS ${TALUVEX_PAGE_DIR}/index.html)
