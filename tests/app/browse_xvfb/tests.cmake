# The category browsers in a real window on Xvfb: a journey through the live
# browser with keys only, and screenshots of the three browsers at two window
# sizes, kept in the build folder for a look.
if(TARGET app_browse_xvfb_tests)
  target_sources(app_browse_xvfb_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/app/shell/shell_fixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/app/browse/browse_fixture.cpp)
  tavrin_keep_screenshots(app_browse_xvfb_tests browse)
  tavrin_add_xvfb_test(NAME app_browse_xvfb SCREEN 1920x1080 TIMEOUT 300
    COMMAND $<TARGET_FILE:app_browse_xvfb_tests>)
endif()
