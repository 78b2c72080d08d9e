# The live player through the staged program on Xvfb, driven by keys only
# against a fake panel serving real media; screenshots are kept in the build
# folder for a look.
if(TARGET app_live_player_xvfb_tests)
  target_link_libraries(app_live_player_xvfb_tests PRIVATE tavrin_test_journey)
  add_dependencies(app_live_player_xvfb_tests ondrel)
  tavrin_keep_screenshots(app_live_player_xvfb_tests live_player)
  tavrin_add_xvfb_test(NAME app_live_player_xvfb SCREEN 1280x720 TIMEOUT 300
    COMMAND $<TARGET_FILE:app_live_player_xvfb_tests>)
endif()
