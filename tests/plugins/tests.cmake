# The plugin modules as the host registers them, with the stand-in application.
if(TARGET plugins_tests)
  target_link_libraries(plugins_tests PRIVATE tavrin_host_common Qt6::DBus)
  add_dependencies(plugins_tests tavrin_test_app)
  target_compile_definitions(plugins_tests PRIVATE TAVRIN_TEST_APP="$<TARGET_FILE:tavrin_test_app>")

  # Window states need a real display; the keep-awake request a session bus.
  # xvfb-run -a picks its display number racily, so its runs share one lock.
  find_program(TAVRIN_XVFB_RUN xvfb-run REQUIRED)
  find_program(TAVRIN_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  add_test(NAME plugins_window_manager_xvfb
    COMMAND ${TAVRIN_XVFB_RUN} -a -s "-screen 0 1280x720x24"
      $<TARGET_FILE:plugins_tests> --gtest_filter=WindowManager*)
  set_tests_properties(plugins_window_manager_xvfb PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 120
    RESOURCE_LOCK xvfb_run)
  add_test(NAME plugins_video_surface_session_bus
    COMMAND ${TAVRIN_DBUS_RUN_SESSION} -- $<TARGET_FILE:plugins_tests> --gtest_filter=VideoSurfaceOnSessionBus*)
  set_tests_properties(plugins_video_surface_session_bus PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endif()
