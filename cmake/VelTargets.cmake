# Helpers that turn a directory of sources into a library, a test binary or a tool.

# vel_drop_native(LIST DIR): drops from LIST the sources below a native/ folder of DIR, the
# native Win32 side of an area, which only the native build compiles (by its own rules).
function(vel_drop_native list dir)
  set(kept "")
  foreach(src ${${list}})
    file(RELATIVE_PATH rel ${dir} ${src})
    if(NOT rel MATCHES "(^|/)native/")
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${list} ${kept} PARENT_SCOPE)
endfunction()

# vel_library(NAME DIR [DEPS ...]): a static library of every .cpp below DIR.
function(vel_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  vel_drop_native(srcs ${dir})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# vel_test(NAME DIR [DEPS ...]): one GoogleTest binary of every .cpp in DIR; each test case is a
# ctest of its own (ctest -R picks one, ctest -j spreads them over the cores). Tests whose name
# contains "Threaded" also run in the ThreadSanitizer build. With VEL_TEST_THREADED_ONLY only the
# files that hold such tests are compiled, with the folder's helpers (the files not named *Test.cpp);
# a folder without threaded tests then has no binary and NAME is not defined.
# Every binary uses the one GoogleTest precompiled header of vel_test_pch. When the caller sets
# VEL_TEST_LAUNCHER (a command and its arguments), the binary is listed and run through it.
function(vel_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(VEL_TEST_THREADED_ONLY)
    set(kept "")
    set(threaded FALSE)
    foreach(f ${srcs})
      # The choice follows the files' contents: an edit of a test file configures again.
      set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
      if(NOT f MATCHES "Test\\.cpp$")
        list(APPEND kept ${f})
      else()
        file(STRINGS ${f} hits REGEX "Threaded")
        if(hits)
          list(APPEND kept ${f})
          set(threaded TRUE)
        endif()
      endif()
    endforeach()
    if(NOT threaded)
      return()
    endif()
    set(srcs ${kept})
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${dir})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main Threads::Threads)
  target_precompile_headers(${name} REUSE_FROM vel_test_pch)
  target_compile_options(${name} PRIVATE ${VEL_TEST_COMPILE_OPTIONS})
  target_compile_definitions(${name} PRIVATE
    VEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VEL_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  if(VEL_TEST_LAUNCHER)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${VEL_TEST_LAUNCHER}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  set_property(GLOBAL APPEND PROPERTY VEL_TEST_TARGETS ${name})
endfunction()

# vel_test_program(TARGET ...): other programs that a ctest runs. The target vel_tests builds them
# and the test binaries (with what they depend on): what the sanitizer stages of ./test build
# instead of everything. The threaded-only build runs none of them.
function(vel_test_program)
  if(NOT VEL_TEST_THREADED_ONLY)
    set_property(GLOBAL APPEND PROPERTY VEL_TEST_TARGETS ${ARGN})
  endif()
endfunction()

# The test files compile without optimisation (VEL_TEST_COMPILE_OPTIONS): the program's libraries,
# tools and the program that the tests drive keep theirs, and the test files, half of a build's
# time, compile in half the time.
set(VEL_TEST_COMPILE_OPTIONS -O0)

# vel_test_pch(): the target whose precompiled header every test binary reuses: GoogleTest and
# the standard headers most test files include. The reusing targets must compile with the same
# flags and definitions, which is why it links what they link and carries their definitions.
function(vel_test_pch)
  set(anchor ${CMAKE_CURRENT_BINARY_DIR}/vel_test_pch.cpp)
  if(NOT EXISTS ${anchor})
    file(WRITE ${anchor} "// Compiles the shared precompiled header of the test binaries.\n")
  endif()
  add_library(vel_test_pch OBJECT ${anchor})
  target_link_libraries(vel_test_pch PRIVATE GTest::gtest Threads::Threads)
  target_compile_options(vel_test_pch PRIVATE ${VEL_TEST_COMPILE_OPTIONS})
  target_compile_definitions(vel_test_pch PRIVATE
    VEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VEL_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  target_precompile_headers(vel_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
    <functional> <map> <mutex> <sstream> <string> <thread> <vector>)
endfunction()

# vel_static_runtime(NAME): links the C++ runtime into executable NAME, whose start-up then skips
# relocating libstdc++ (most of a short tool run's time). Only for programs that load no C++ shared
# library of their own (the user-interface toolkit brings its libstdc++), and not under the
# sanitizers, which expect the shared runtime. On Linux, where the C library can be linked
# statically too, the whole program is: then no dynamic loader runs at all (it spent two thirds of
# an empty decode's instructions relocating and looking up symbols of libc and libm). The tools
# load nothing at run time (no name service, no character-set modules, no database extensions).
include(CheckLinkerFlag)
check_linker_flag(CXX -static VEL_HAVE_STATIC_LINK)
function(vel_static_runtime name)
  if(NOT VEL_SANITIZE AND NOT VEL_TSAN AND NOT VEL_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    if(VEL_HAVE_STATIC_LINK AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
      target_link_options(${name} PRIVATE -static)
    else()
      target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
endfunction()

# vel_tool(NAME DIR [DEPS ...]): an executable of every .cpp in DIR; a tool without a user
# interface gets the C++ runtime linked in.
function(vel_tool name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${dir})
  target_link_libraries(${name} PRIVATE ${ARGN} Threads::Threads)
  if(NOT ARGN MATCHES "velui")
    vel_static_runtime(${name})
  endif()
endfunction()

# vel_area_library(NAME DIR [DEPS ...]): like vel_library, but an area that has
# no sources yet becomes an interface library carrying its includes.
function(vel_area_library name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  vel_drop_native(srcs ${dir})
  if(srcs)
    vel_library(${name} ${dir} ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
