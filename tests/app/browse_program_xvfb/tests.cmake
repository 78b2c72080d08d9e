# The category browsers through the staged program on Xvfb, keys only,
# against the fake panel, across a restart, at two screen sizes; screenshots are kept in the
# build folder for a look.
if(TARGET app_browse_program_xvfb_tests)
  target_link_libraries(app_browse_program_xvfb_tests PRIVATE tavrin_test_journey)
  add_dependencies(app_browse_program_xvfb_tests ondrel)
  tavrin_keep_screenshots(app_browse_program_xvfb_tests browse_program)
  foreach(size 1280x720 1920x1080)
    tavrin_add_xvfb_test(NAME app_browse_program_xvfb_${size} SCREEN ${size} TIMEOUT 300
      COMMAND $<TARGET_FILE:app_browse_program_xvfb_tests>)
  endforeach()
endif()
