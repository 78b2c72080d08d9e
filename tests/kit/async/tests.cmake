# Cases the run_task tests run as child processes: each keeps the event loop
# busy inside a wait, which must end its program.
add_executable(busy_loop_waits ${CMAKE_CURRENT_LIST_DIR}/busy_loop/busy_loop_waits.cpp)
target_link_libraries(busy_loop_waits PRIVATE tavrin_test_support)
if(TARGET kit_async_tests)
  add_dependencies(kit_async_tests busy_loop_waits)
  target_compile_definitions(kit_async_tests PRIVATE
    TAVRIN_BUSY_LOOP_WAITS="$<TARGET_FILE:busy_loop_waits>")
endif()
