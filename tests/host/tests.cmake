# The Linux host: argument handling, and ondrel itself as a process on Xvfb.
if(TARGET host_linux_tests)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_link_libraries(host_linux_tests PRIVATE tavrin_host_linux PkgConfig::XCB)
  add_dependencies(host_linux_tests ondrel tavrin_test_app tavrin_no_entry_app)
  target_compile_definitions(host_linux_tests PRIVATE
    TAVRIN_TEST_APP="$<TARGET_FILE:tavrin_test_app>"
    TAVRIN_NO_ENTRY_APP="$<TARGET_FILE:tavrin_no_entry_app>")

  find_program(TAVRIN_XVFB_RUN xvfb-run REQUIRED)
  add_test(NAME host_linux_ondrel_xvfb
    COMMAND ${TAVRIN_XVFB_RUN} -a -s "-screen 0 1280x720x24"
      $<TARGET_FILE:host_linux_tests> --gtest_filter=Ondrel*:*/OndrelCannotStart.*:*/OndrelOnScaledMonitor.*)
  set_tests_properties(host_linux_ondrel_xvfb PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 300
    RESOURCE_LOCK xvfb_run)
endif()
