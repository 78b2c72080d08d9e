# The live player's tests run on the application's state in a temporary
# folder, as the shell's tests do.
if(TARGET app_live_player_tests)
  target_sources(app_live_player_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/app/shell/shell_fixture.cpp)
endif()
