# The details screens' widget tests stand on the browsers' fixture.
if(TARGET app_details_tests)
  target_sources(app_details_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/tests/app/shell/shell_fixture.cpp
    ${CMAKE_SOURCE_DIR}/tests/app/browse/browse_fixture.cpp)
endif()
