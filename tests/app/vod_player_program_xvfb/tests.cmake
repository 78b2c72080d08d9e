# The movie and episode player through the staged program on Xvfb, driven by
# real keys and a click against the fake panel's timecoded media; screenshots
# are kept in the build folder for a look.
if(TARGET app_vod_player_program_xvfb_tests)
  target_link_libraries(app_vod_player_program_xvfb_tests PRIVATE tavrin_test_journey)
  add_dependencies(app_vod_player_program_xvfb_tests ondrel)
  tavrin_keep_screenshots(app_vod_player_program_xvfb_tests vod_player_program)
  tavrin_add_xvfb_test(NAME app_vod_player_program_xvfb SCREEN 1280x720 TIMEOUT 300
    COMMAND $<TARGET_FILE:app_vod_player_program_xvfb_tests>)
endif()
