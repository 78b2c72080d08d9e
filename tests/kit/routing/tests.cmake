# Back requests are tested with the UI kit's controls and text fields.
if(TARGET kit_routing_tests)
  target_link_libraries(kit_routing_tests PRIVATE tavrin_kit_ui)
endif()
