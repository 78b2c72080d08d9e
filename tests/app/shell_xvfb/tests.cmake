# The application's shell in real windows on Xvfb: the staged program from
# start-up through the splash, and screenshots of the splash and the
# watermark. Screenshots are kept in the build folder for a look.
if(TARGET app_shell_xvfb_tests)
  target_link_libraries(app_shell_xvfb_tests PRIVATE tavrin_test_journey)
  add_dependencies(app_shell_xvfb_tests ondrel)
  tavrin_keep_screenshots(app_shell_xvfb_tests shell)
  tavrin_add_xvfb_test(NAME app_shell_xvfb SCREEN 1280x720 TIMEOUT 300
    COMMAND $<TARGET_FILE:app_shell_xvfb_tests>)
endif()
