# The plugin modules as the host registers them, with the stand-in application.
if(TARGET plugins_tests)
  target_link_libraries(plugins_tests PRIVATE tavrin_host_common Qt6::DBus)
  add_dependencies(plugins_tests tavrin_test_app)
  target_compile_definitions(plugins_tests PRIVATE TAVRIN_TEST_APP="$<TARGET_FILE:tavrin_test_app>")

  # Window states need a real display; the keep-awake request a session bus.
  tavrin_wrapped_cases(plugins_tests "WindowManager.*:VideoSurfaceOnSessionBus.*")
  tavrin_add_xvfb_test(NAME plugins_window_manager_xvfb SCREEN 1280x720 TIMEOUT 120
    COMMAND $<TARGET_FILE:plugins_tests> --gtest_filter=WindowManager*)
  find_program(TAVRIN_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  add_test(NAME plugins_video_surface_session_bus
    COMMAND ${TAVRIN_DBUS_RUN_SESSION} -- $<TARGET_FILE:plugins_tests> --gtest_filter=VideoSurfaceOnSessionBus*)
  set_tests_properties(plugins_video_surface_session_bus PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TAVRIN_TEST_NEEDS_SESSION_BUS=1" TIMEOUT 120)
endif()
