# The application's shell in real windows on Xvfb: the staged program from
# start-up through the splash, and screenshots of the splash and the
# watermark. Screenshots are kept in the build folder for a look.
if(TARGET app_shell_xvfb_tests)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_sources(app_shell_xvfb_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/host/linux/x11_window.cpp)
  target_link_libraries(app_shell_xvfb_tests PRIVATE PkgConfig::XCB)
  add_dependencies(app_shell_xvfb_tests ondrel)
  set(TAVRIN_SHELL_SCREENSHOTS ${CMAKE_BINARY_DIR}/tests/screenshots/shell)
  target_compile_definitions(app_shell_xvfb_tests PRIVATE
    TAVRIN_SCREENSHOT_DIR="${TAVRIN_SHELL_SCREENSHOTS}")

  find_program(TAVRIN_XVFB_RUN xvfb-run REQUIRED)
  add_test(NAME app_shell_xvfb
    COMMAND ${TAVRIN_XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:app_shell_xvfb_tests>)
  # xvfb-run -a picks its display number racily, so its runs share one lock.
  set_tests_properties(app_shell_xvfb PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 300
    RESOURCE_LOCK xvfb_run)
endif()
