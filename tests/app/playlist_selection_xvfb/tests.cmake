# The selection screen in real windows on Xvfb: screenshots of both views at
# two window sizes, kept in the build folder for a look.
if(TARGET app_playlist_selection_xvfb_tests)
  target_sources(app_playlist_selection_xvfb_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/app/shell/shell_fixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/app/playlist_selection/selection_fixture.cpp)
  set(TAVRIN_SELECTION_SCREENSHOTS ${CMAKE_BINARY_DIR}/tests/screenshots/playlist_selection)
  target_compile_definitions(app_playlist_selection_xvfb_tests PRIVATE
    TAVRIN_SCREENSHOT_DIR="${TAVRIN_SELECTION_SCREENSHOTS}")

  find_program(TAVRIN_XVFB_RUN xvfb-run REQUIRED)
  add_test(NAME app_playlist_selection_xvfb
    COMMAND ${TAVRIN_XVFB_RUN} -a -s "-screen 0 1920x1080x24"
            $<TARGET_FILE:app_playlist_selection_xvfb_tests>)
  # xvfb-run -a picks its display number racily, so its runs share one lock.
  set_tests_properties(app_playlist_selection_xvfb PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 300 RESOURCE_LOCK xvfb_run)
endif()
