# The login screens in a real window on Xvfb, kept as screenshots in the
# build folder for a look.
if(TARGET app_login_xvfb_tests)
  target_link_libraries(app_login_xvfb_tests PRIVATE tavrin_test_journey)
  tavrin_keep_screenshots(app_login_xvfb_tests login)
  tavrin_add_xvfb_test(NAME app_login_xvfb SCREEN 1280x720 TIMEOUT 120
    COMMAND $<TARGET_FILE:app_login_xvfb_tests>)
endif()
