# Stand-in application libraries for the runtime and host tests.
add_library(tavrin_test_app MODULE ${CMAKE_CURRENT_LIST_DIR}/apps/test_app.cpp)
target_link_libraries(tavrin_test_app PRIVATE tavrin_runtime_api)
set_target_properties(tavrin_test_app PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test_apps)
add_library(tavrin_no_entry_app MODULE ${CMAKE_CURRENT_LIST_DIR}/apps/no_entry_app.cpp)
set_target_properties(tavrin_no_entry_app PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test_apps)

foreach(target runtime_tests runtime_fonts_tests)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE tavrin_runtime_api)
    add_dependencies(${target} tavrin_test_app tavrin_no_entry_app)
    target_compile_definitions(${target} PRIVATE
      TAVRIN_TEST_APP="$<TARGET_FILE:tavrin_test_app>"
      TAVRIN_NO_ENTRY_APP="$<TARGET_FILE:tavrin_no_entry_app>")
  endif()
endforeach()
