# The player's widget tests stand on the shell's fixture.
if(TARGET app_vod_player_tests)
  target_sources(app_vod_player_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/app/shell/shell_fixture.cpp)
endif()
