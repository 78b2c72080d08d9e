# The movie and episode player in a real window on Xvfb: real X keys, libmpv
# drawing through OpenGL, the fake panel serving timecoded media; screenshots
# are kept in the build folder for a look.
if(TARGET app_vod_player_xvfb_tests)
  tavrin_keep_screenshots(app_vod_player_xvfb_tests vod_player)
  tavrin_add_xvfb_test(NAME app_vod_player_xvfb SCREEN 1280x720 TIMEOUT 300
    COMMAND $<TARGET_FILE:app_vod_player_xvfb_tests>)
endif()
