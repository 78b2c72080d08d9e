# The selection screen in real windows on Xvfb: screenshots of both views at
# two window sizes, kept in the build folder for a look.
if(TARGET app_playlist_selection_xvfb_tests)
  target_link_libraries(app_playlist_selection_xvfb_tests PRIVATE tavrin_test_journey)
  tavrin_keep_screenshots(app_playlist_selection_xvfb_tests playlist_selection)
  tavrin_add_xvfb_test(NAME app_playlist_selection_xvfb SCREEN 1920x1080 TIMEOUT 300
    COMMAND $<TARGET_FILE:app_playlist_selection_xvfb_tests>)
endif()
