# The Debian package installed on this machine with apt-get, run by the real daemon, then purged.
# It changes the system (/usr/bin/taluvex and the rest, while it runs) and shares the daemon's user,
# so it runs alone; it is not made from a sanitizer build.
if(NOT TALUVEX_SANITIZE AND NOT TALUVEX_SANITIZE_THREADS)
  add_test(NAME package.deb COMMAND ${CMAKE_CURRENT_LIST_DIR}/deb.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package.deb PROPERTIES RUN_SERIAL ON RESOURCE_LOCK xscreensaver-user TIMEOUT 300
                       SKIP_RETURN_CODE 77)
endif()

# Where the install puts taluvex.xml, with no root and nothing written outside a scratch folder.
foreach(case default staged elsewhere unwritable)
  add_test(NAME install.${case} COMMAND ${CMAKE_CURRENT_LIST_DIR}/install.sh ${CMAKE_BINARY_DIR} ${case})
endforeach()
