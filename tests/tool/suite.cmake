# The renderer's command line: bad arguments, output files, reproducible animations.
add_test(NAME RenderTool.CommandLine
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cli_test.sh $<TARGET_FILE:taluvex-render>)
