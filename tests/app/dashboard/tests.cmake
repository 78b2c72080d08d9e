# The home screen's tests run on the application's state in a temporary
# folder, as the shell's tests do.
if(TARGET app_dashboard_tests)
  target_sources(app_dashboard_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/app/shell/shell_fixture.cpp)
endif()
