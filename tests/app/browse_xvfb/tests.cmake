# The category browsers in a real window on Xvfb: a journey through the live
# browser with keys only, and screenshots of the three browsers at two window
# sizes, kept in the build folder for a look.
if(TARGET app_browse_xvfb_tests)
  target_link_libraries(app_browse_xvfb_tests PRIVATE tavrin_test_journey)
  tavrin_keep_screenshots(app_browse_xvfb_tests browse)
  tavrin_add_xvfb_test(NAME app_browse_xvfb SCREEN 1920x1080 TIMEOUT 300
    COMMAND $<TARGET_FILE:app_browse_xvfb_tests>)
endif()
