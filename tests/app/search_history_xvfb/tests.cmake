# The search and watch-history screens through the staged program on Xvfb,
# keys only, against the fake panel; the category and channel list screens,
# which only a location opens, in a real window driven by real keys.
# Screenshots are kept in the build folder for a look.
if(TARGET app_search_history_xvfb_tests)
  target_sources(app_search_history_xvfb_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/../search_history/screens_fixture.cpp)
  target_link_libraries(app_search_history_xvfb_tests PRIVATE tavrin_test_journey)
  add_dependencies(app_search_history_xvfb_tests ondrel)
  tavrin_keep_screenshots(app_search_history_xvfb_tests search_history)
  tavrin_add_xvfb_test(NAME app_search_history_xvfb SCREEN 1280x720 TIMEOUT 300
    COMMAND $<TARGET_FILE:app_search_history_xvfb_tests>)
endif()
