# The native Linux saver's tests: its key file and settings description as unit tests, and end to
# end on Xvfb, each test on an Xvfb of its own.
target_link_libraries(keyfile_test PRIVATE taluvex_keyfile)
target_link_libraries(xscreensaver_xml_test PRIVATE PkgConfig::GLIB)
target_compile_definitions(xscreensaver_xml_test PRIVATE TALUVEX_XML_PATH="${PROJECT_SOURCE_DIR}/resources/taluvex.xml")
