# scripts/run.sh, run from the source tree: not from a sanitizer build, and --web only when the
# browser build is there to serve.
if(NOT TALUVEX_SANITIZE AND NOT TALUVEX_SANITIZE_THREADS)
  set(TALUVEX_RUN_CASES help window display requests)
  if(TALUVEX_WEB_BUILD)
    list(APPEND TALUVEX_RUN_CASES port)
  endif()
  foreach(case ${TALUVEX_RUN_CASES})
    add_test(NAME scripts.run.${case} COMMAND ${CMAKE_CURRENT_LIST_DIR}/run_test.sh ${CMAKE_BINARY_DIR} ${case})
    set_tests_properties(scripts.run.${case} PROPERTIES RESOURCE_LOCK source-build TIMEOUT 300)
  endforeach()
endif()
