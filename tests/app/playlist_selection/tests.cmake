# The selection screen's tests run on the application's state in a temporary
# folder, as the shell's tests do.
if(TARGET app_playlist_selection_tests)
  target_sources(app_playlist_selection_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/app/shell/shell_fixture.cpp)
endif()
