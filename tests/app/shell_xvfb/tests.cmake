# The application's shell in real windows on Xvfb: the staged program from
# start-up through the splash, and screenshots of the splash and the
# watermark. Screenshots are kept in the build folder for a look.
if(TARGET app_shell_xvfb_tests)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_sources(app_shell_xvfb_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/host/linux/x11_window.cpp)
  target_link_libraries(app_shell_xvfb_tests PRIVATE PkgConfig::XCB)
  add_dependencies(app_shell_xvfb_tests ondrel)
  tavrin_keep_screenshots(app_shell_xvfb_tests shell)
  tavrin_add_xvfb_test(NAME app_shell_xvfb SCREEN 1280x720 TIMEOUT 300
    COMMAND $<TARGET_FILE:app_shell_xvfb_tests>)
endif()
