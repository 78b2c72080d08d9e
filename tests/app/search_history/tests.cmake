# The search, history and list screens' widget tests stand on the shell's fixture.
if(TARGET app_search_history_tests)
  target_sources(app_search_history_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/app/shell/shell_fixture.cpp)
endif()
