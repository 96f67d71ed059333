# The browser build in the system's Chromium: frames against the renderer, the settings panel, the
# saver's input, and a page that stays within its folder. Registered only when that build is named.
if(TALUVEX_WEB_BUILD)
  find_program(TALUVEX_NODE node REQUIRED)
  foreach(name frame settings saver page layout access pixel show)
    add_test(NAME web.${name}
      COMMAND ${TALUVEX_NODE} ${PROJECT_SOURCE_DIR}/web/tests/${name}.test.js ${TALUVEX_WEB_BUILD}/page $<TARGET_FILE:taluvex-render>)
    set_tests_properties(web.${name} PROPERTIES TIMEOUT 300)
  endforeach()
endif()
