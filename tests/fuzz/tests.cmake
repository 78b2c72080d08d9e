# The fuzz targets of fuzz/: a clang build of their own in build/fuzz, built
# with this one, and a short fixed run of each from its seed corpus in the
# suite, so that a reader that starts to crash on one of them fails here.
# `make fuzz` gives them the long runs.
find_program(TAVRIN_FUZZ_CC clang-14)
find_program(TAVRIN_FUZZ_CXX clang++-14)
if(TAVRIN_FUZZ_CXX)
  execute_process(COMMAND ${TAVRIN_FUZZ_CXX} -print-file-name=libclang_rt.fuzzer-x86_64.a
    OUTPUT_VARIABLE fuzzer_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
# `make` installs clang and its runtime and requires them; a plain configure
# without them (a developer's machine) leaves these tests out.
option(TAVRIN_REQUIRE_FUZZ_TESTS "Fail the configure when the fuzz targets cannot be built" OFF)
if(NOT TAVRIN_FUZZ_CC OR NOT TAVRIN_FUZZ_CXX OR NOT EXISTS "${fuzzer_runtime}")
  set(missing_tools_message "The fuzz targets need clang-14 and libclang-rt-14-dev (scripts/install-deps)")
  if(TAVRIN_REQUIRE_FUZZ_TESTS)
    message(FATAL_ERROR "${missing_tools_message}")
  endif()
  message(STATUS "${missing_tools_message}: skipping them")
  return()
endif()

include(ExternalProject)
set(fuzz_build ${CMAKE_BINARY_DIR}/fuzz)
# The inner build decides itself what is out of date.
ExternalProject_Add(tavrin_fuzz_build
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${fuzz_build}
  CMAKE_ARGS -DCMAKE_C_COMPILER=${TAVRIN_FUZZ_CC} -DCMAKE_CXX_COMPILER=${TAVRIN_FUZZ_CXX}
             -DCMAKE_BUILD_TYPE=Release -DTAVRIN_FUZZ=ON -DBUILD_TESTING=OFF
             -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
             -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${fuzz_build} --target fuzz_targets
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

include(${CMAKE_SOURCE_DIR}/fuzz/targets.cmake)
foreach(name ${TAVRIN_FUZZ_TARGETS})
  add_test(NAME fuzz.${name}
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/run-fuzzers ${fuzz_build} smoke ${name})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
endforeach()
