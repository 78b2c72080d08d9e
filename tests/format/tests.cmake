# The format of app/ and kit/: fails with the list of the files that differ
# from .clang-format (scripts/format --check). It starts first, so that its
# list shows at the top of a run.
find_program(TAVRIN_CLANG_FORMAT clang-format-14)
find_program(TAVRIN_GIT git)
# `make` installs clang-format and requires it; a plain configure without it
# (a developer's machine) leaves this test out.
option(TAVRIN_REQUIRE_FORMAT_TEST "Fail the configure when the format cannot be checked" OFF)
if(NOT TAVRIN_CLANG_FORMAT OR NOT TAVRIN_GIT)
  set(missing_tools_message "The format test needs clang-format-14 and git (scripts/install-deps)")
  if(TAVRIN_REQUIRE_FORMAT_TEST)
    message(FATAL_ERROR "${missing_tools_message}")
  endif()
  message(STATUS "${missing_tools_message}: skipping it")
  return()
endif()
add_test(NAME format COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/format --check)
set_tests_properties(format PROPERTIES COST 1000000 TIMEOUT 120)
