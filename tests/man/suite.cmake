# The man pages against the programs they describe.
foreach(entry taluvex.6:taluvex taluvex-render.1:taluvex-render)
  string(REPLACE ":" ";" fields ${entry})
  list(GET fields 0 page)
  list(GET fields 1 program)
  add_test(NAME man.${program}
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/man_test.sh ${PROJECT_SOURCE_DIR}/man/${page} $<TARGET_FILE:${program}>)
endforeach()

