# The Windows host: cross-compiled with mingw-w64 against a stand-in runtime
# (a plain child window that reports a first frame) and run under wine on a
# virtual display (scripts/run-on-xvfb).
find_program(TAVRIN_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(TAVRIN_MINGW_WINDRES x86_64-w64-mingw32-windres)
find_program(TAVRIN_WINE wine)
# `make` installs the tools and requires them; a plain configure without them
# (a developer's machine) leaves these tests out.
option(TAVRIN_REQUIRE_WINDOWS_HOST_TESTS "Fail the configure when the Windows host tests cannot be built" OFF)
if(NOT TAVRIN_MINGW_CXX OR NOT TAVRIN_MINGW_WINDRES OR NOT TAVRIN_WINE)
  set(missing_tools_message "The Windows host tests need mingw-w64 and wine (scripts/install-deps)")
  if(TAVRIN_REQUIRE_WINDOWS_HOST_TESTS)
    message(FATAL_ERROR "${missing_tools_message}")
  endif()
  message(STATUS "${missing_tools_message}: skipping them")
  return()
endif()

set(win_src ${CMAKE_SOURCE_DIR}/host/windows)
set(win_test_src ${CMAKE_CURRENT_LIST_DIR})
set(win_out ${CMAKE_BINARY_DIR}/tests/host/windows)
file(MAKE_DIRECTORY ${win_out}/objects)

file(GLOB win_headers CONFIGURE_DEPENDS
  ${win_src}/*.h ${win_test_src}/*.h ${CMAKE_SOURCE_DIR}/host/common/*.h
  ${CMAKE_SOURCE_DIR}/runtime/include/tavrin_runtime.h ${CMAKE_SOURCE_DIR}/plugins/include/*.h)

set(win_cxx_flags
  -std=c++20 -O1 -Wall -Wextra
  -DUNICODE -D_UNICODE -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DNOMINMAX
  -I${CMAKE_SOURCE_DIR})

# tavrin_mingw_objects(<out list> <sources...>): one object per source, so
# that the cross-compilation runs in parallel.
function(tavrin_mingw_objects out)
  set(objects "")
  foreach(source ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
    string(REPLACE "/" "_" name ${rel})
    set(object ${win_out}/objects/${name}.o)
    add_custom_command(
      OUTPUT ${object}
      COMMAND ${TAVRIN_MINGW_CXX} ${win_cxx_flags} -c ${source} -o ${object}
      DEPENDS ${source} ${win_headers}
      COMMENT "Cross-compiling ${rel}"
      COMMAND_EXPAND_LISTS
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${out} ${objects} PARENT_SCOPE)
endfunction()

# tavrin_mingw_link(<exe> OBJECTS ... FLAGS ... LIBS ...)
function(tavrin_mingw_link name)
  cmake_parse_arguments(arg "" "" "OBJECTS;FLAGS;LIBS" ${ARGN})
  add_custom_command(
    OUTPUT ${win_out}/${name}
    COMMAND ${TAVRIN_MINGW_CXX} -static ${arg_FLAGS} ${arg_OBJECTS} -o ${win_out}/${name}
            ${arg_LIBS}
    DEPENDS ${arg_OBJECTS}
    COMMENT "Linking ${name}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
endfunction()

file(GLOB win_host_sources CONFIGURE_DEPENDS ${win_src}/*.cpp)
list(REMOVE_ITEM win_host_sources ${win_src}/main.cpp)
list(APPEND win_host_sources ${CMAKE_SOURCE_DIR}/host/common/plugin_modules.cpp)
tavrin_mingw_objects(win_host_objects ${win_host_sources})
tavrin_mingw_objects(win_main_object ${win_src}/main.cpp)
tavrin_mingw_objects(win_harness_objects ${win_test_src}/check.cpp ${win_test_src}/child_process.cpp)
tavrin_mingw_objects(win_unit_objects
  ${win_test_src}/utils_tests.cpp ${win_test_src}/window_tests.cpp ${win_test_src}/dwm_shim.cpp)
tavrin_mingw_objects(win_program_test_objects ${win_test_src}/program_tests.cpp)

add_custom_command(
  OUTPUT ${win_out}/ondrel_resources.o
  COMMAND ${TAVRIN_MINGW_WINDRES} -I${CMAKE_SOURCE_DIR} -I${win_src}/resources
          ${win_src}/resources/ondrel.rc -O coff -o ${win_out}/ondrel_resources.o
  DEPENDS ${win_src}/resources/ondrel.rc ${win_src}/resources/ondrel.exe.manifest
          ${win_src}/resources/app_icon.ico ${win_src}/resource.h
  COMMENT "Compiling the Windows host resources"
  VERBATIM)

# The stand-in runtime, with the eight plugin entry points, is a DLL that the
# host links through its import table, as it would the real ones.
add_custom_command(
  OUTPUT ${win_out}/stand_in_runtime.dll ${win_out}/libstand_in_runtime.dll.a
  COMMAND ${TAVRIN_MINGW_CXX} ${win_cxx_flags} -static -shared
          -DTAVRIN_RUNTIME_BUILDING -DTAVRIN_PLUGIN_BUILDING -DSTAND_IN_BUILDING
          ${win_test_src}/stand_in_runtime.cpp -o ${win_out}/stand_in_runtime.dll
          -Wl,--out-implib,${win_out}/libstand_in_runtime.dll.a -luser32 -lgdi32
  DEPENDS ${win_test_src}/stand_in_runtime.cpp ${win_headers}
  COMMENT "Cross-compiling the stand-in runtime"
  COMMAND_EXPAND_LISTS
  VERBATIM)
set(win_runtime ${win_out}/libstand_in_runtime.dll.a)
set(win_libs -ldwmapi -lole32 -luser32 -lshell32 -ladvapi32)

# The program itself, against the stand-in runtime.
tavrin_mingw_link(ondrel.exe
  OBJECTS ${win_main_object} ${win_host_objects} ${win_out}/ondrel_resources.o ${win_runtime}
  FLAGS -mwindows -municode
  LIBS ${win_libs})

# In-process tests of the helpers and the window classes. The title-bar shim
# takes the desktop window manager's place, so dwmapi is not linked here.
tavrin_mingw_link(host_windows_tests.exe
  OBJECTS ${win_unit_objects} ${win_harness_objects} ${win_host_objects}
          ${win_out}/ondrel_resources.o ${win_runtime}
  LIBS -lole32 -luser32 -lshell32 -ladvapi32)

# Starts ondrel.exe as a child process and checks what it did.
tavrin_mingw_link(host_program_tests.exe
  OBJECTS ${win_program_test_objects} ${win_harness_objects}
  LIBS -lversion -luser32)

add_custom_target(host_windows_programs ALL
  DEPENDS ${win_out}/ondrel.exe ${win_out}/host_windows_tests.exe
          ${win_out}/host_program_tests.exe ${win_out}/stand_in_runtime.dll)

foreach(test host_windows_tests host_program_tests)
  add_test(NAME ${test}
    COMMAND bash ${win_test_src}/run_wine_tests.sh ${win_out} ${win_out}/${test}.exe)
  # One wine prefix and one wine server for all of them.
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK tavrin_wine_prefix TIMEOUT 300)
endforeach()
