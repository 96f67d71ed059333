# Wine end-to-end tests of the Windows build: registered when TALUVEX_WIN32_BUILD names a cross build.
if(TALUVEX_WIN32_BUILD)
  set(TALUVEX_WINE_DIR ${CMAKE_CURRENT_LIST_DIR})

  add_test(NAME wine.imports COMMAND ${TALUVEX_WINE_DIR}/imports.sh ${TALUVEX_WIN32_BUILD}/taluvex.scr)
  add_test(NAME wine.imports.render
           COMMAND ${TALUVEX_WINE_DIR}/imports.sh ${TALUVEX_WIN32_BUILD}/tools/taluvex-render.exe)
  add_test(NAME wine.resources COMMAND ${TALUVEX_WINE_DIR}/resources.sh ${TALUVEX_WIN32_BUILD}/taluvex.scr)

  add_test(NAME wine.render_compare
           COMMAND ${TALUVEX_WINE_DIR}/render_compare.sh ${TALUVEX_WIN32_BUILD} $<TARGET_FILE:taluvex-render>)
  set_tests_properties(wine.render_compare PROPERTIES RESOURCE_LOCK wine TIMEOUT 600)

  add_test(NAME wine.bitmaps COMMAND ${TALUVEX_WINE_DIR}/bitmaps.sh ${TALUVEX_WIN32_BUILD})
  set_tests_properties(wine.bitmaps PROPERTIES RESOURCE_LOCK wine TIMEOUT 300)

  add_test(NAME wine.show COMMAND ${TALUVEX_WINE_DIR}/show.sh ${TALUVEX_WIN32_BUILD})
  set_tests_properties(wine.show PROPERTIES RESOURCE_LOCK wine TIMEOUT 300)

  foreach(case defaults pointer focus altf4 zoom fallback badres second together dialogs overdialog nomode modes depth16 colours16 monitors)
    add_test(NAME wine.saver.${case}
             COMMAND ${TALUVEX_WINE_DIR}/saver.sh ${TALUVEX_WIN32_BUILD} ${case} $<TARGET_FILE:taluvex-render>)
    set_tests_properties(wine.saver.${case} PROPERTIES RESOURCE_LOCK wine TIMEOUT 300)
  endforeach()
  # Exit paths and faults, each with its argument.
  foreach(entry openfail.1 openfail.2 openfail.3 openfail.4 openfail.5 exitmode.key exitmode.altf4
          exitmode.focus stall.altf4 stall.key lost.chain)
    string(REPLACE "." ";" fields ${entry})
    list(GET fields 0 case)
    list(GET fields 1 argument)
    add_test(NAME wine.saver.${entry}
             COMMAND ${TALUVEX_WINE_DIR}/saver.sh ${TALUVEX_WIN32_BUILD} ${case} $<TARGET_FILE:taluvex-render> ${argument})
    set_tests_properties(wine.saver.${entry} PROPERTIES RESOURCE_LOCK wine TIMEOUT 300)
  endforeach()
endif()
