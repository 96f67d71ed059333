# End-to-end tests of the settings dialog: taluvex.scr of the Windows build under Wine on Xvfb,
# driven by its test driver and by real X input. Registered only when that build is named.
if(TALUVEX_WIN32_BUILD)
  set(dialog_script ${CMAKE_CURRENT_LIST_DIR}/dialog_test.sh)
  # test name, then the case and its arguments
  set(dialog_cases
    "template template"
    "opens.empty opens"
    "opens.c opens /c"
    "opens.c-window opens /c:1234"
    "spins spins"
    "ok ok"
    "cancel.button cancel button"
    "cancel.escape cancel escape"
    "video-mode video-mode"
    "priority.above priority 7 3"
    "priority.below priority 0 1"
    "res.above res 12"
    "res.negative res -1"
    "links links"
    "clicks clicks"
  )
  foreach(entry ${dialog_cases})
    separate_arguments(fields UNIX_COMMAND "${entry}")
    list(POP_FRONT fields name)
    add_test(NAME dialog.${name} COMMAND bash ${dialog_script} ${TALUVEX_WIN32_BUILD} ${fields})
    set_tests_properties(dialog.${name} PROPERTIES RESOURCE_LOCK wine TIMEOUT 300)
    # Once more on a Western system, whose ANSI code page (1252) has no Cyrillic letters: the same
    # labels, list and warning must show.
    add_test(NAME dialog.western.${name} COMMAND bash ${dialog_script} ${TALUVEX_WIN32_BUILD} ${fields})
    set_tests_properties(dialog.western.${name} PROPERTIES RESOURCE_LOCK wine TIMEOUT 300
                         ENVIRONMENT TALUVEX_WINE_LOCALE=de_DE.UTF-8)
  endforeach()
endif()
