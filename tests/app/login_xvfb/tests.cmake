# The login screens in a real window on Xvfb, kept as screenshots in the
# build folder for a look.
if(TARGET app_login_xvfb_tests)
  set(TAVRIN_LOGIN_SCREENSHOTS ${CMAKE_BINARY_DIR}/tests/screenshots/login)
  target_compile_definitions(app_login_xvfb_tests PRIVATE
    TAVRIN_SCREENSHOT_DIR="${TAVRIN_LOGIN_SCREENSHOTS}")
  find_program(TAVRIN_XVFB_RUN xvfb-run REQUIRED)
  add_test(NAME app_login_xvfb
    COMMAND ${TAVRIN_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:app_login_xvfb_tests>)
  set_tests_properties(app_login_xvfb PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 120
    RESOURCE_LOCK xvfb_run)
endif()
