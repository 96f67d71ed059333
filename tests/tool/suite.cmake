# The renderer's command line: bad arguments, output files, reproducible animations; its frame
# streams through ffmpeg.
add_test(NAME RenderTool.CommandLine
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cli_test.sh $<TARGET_FILE:taluvex-render>)
add_test(NAME RenderTool.Video
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/video_test.sh $<TARGET_FILE:taluvex-render>)
