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

# vel_test(NAME DIR [DEPS ...]): one GoogleTest binary of every .cpp in DIR.
# Tests whose name contains "Threaded" also run in the ThreadSanitizer build.
function(vel_test name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${dir})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # Every test file includes GoogleTest; compiling its header once per binary saves most of the build.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  target_compile_definitions(${name} PRIVATE
    VEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VEL_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# vel_static_runtime(NAME): links the C++ runtime into executable NAME, whose start-up then skips
# relocating libstdc++ (most of a short tool run's time). Only for programs that load no C++ shared
# library of their own (the user-interface toolkit brings its libstdc++), and not under the
# sanitizers, which expect the shared runtime.
function(vel_static_runtime name)
  if(NOT VEL_SANITIZE AND NOT VEL_TSAN AND NOT VEL_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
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
