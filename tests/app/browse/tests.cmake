# The browsers' widget tests stand on the shell's fixture.
if(TARGET app_browse_tests)
  target_sources(app_browse_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/app/shell/shell_fixture.cpp)
endif()
