# The Linux host: argument handling, and ondrel itself as a process on Xvfb.
if(TARGET host_linux_tests)
  target_link_libraries(host_linux_tests PRIVATE tavrin_host_linux tavrin_test_x11)
  add_dependencies(host_linux_tests ondrel tavrin_test_app tavrin_no_entry_app)
  target_compile_definitions(host_linux_tests PRIVATE
    TAVRIN_TEST_APP="$<TARGET_FILE:tavrin_test_app>"
    TAVRIN_NO_ENTRY_APP="$<TARGET_FILE:tavrin_no_entry_app>")

  set(ondrel_cases "Ondrel.*:*/OndrelCannotStart.*:*/OndrelOnScaledMonitor.*")
  tavrin_wrapped_cases(host_linux_tests ${ondrel_cases})
  tavrin_add_xvfb_test(NAME host_linux_ondrel_xvfb SCREEN 1280x720 TIMEOUT 300
    COMMAND $<TARGET_FILE:host_linux_tests> --gtest_filter=${ondrel_cases})
endif()
