# The video view is tested with fake window-manager and video-surface channels.
if(TARGET kit_playback_tests)
  target_link_libraries(kit_playback_tests PRIVATE tavrin_runtime)
endif()
