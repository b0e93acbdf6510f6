# Checks of the source tree's shape, run by ctest like the tests (scripts/ holds them).
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  # platform/: no circle of headers, no circle through the seam, no include back up a layer.
  add_test(NAME structure.include_graph
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/include-graph.py ${CMAKE_SOURCE_DIR})
  # The seam's headers compile beside the system's <windows.h>, as the native backend includes them;
  # only where the mingw-w64 cross compiler is installed.
  find_program(VEL_MINGW_CXX NAMES i686-w64-mingw32-g++-posix i686-w64-mingw32-g++)
  if(VEL_MINGW_CXX)
    add_test(NAME structure.seam_beside_windows_h
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/seam-beside-windows.py
                     ${VEL_MINGW_CXX} ${CMAKE_SOURCE_DIR})
  endif()
endif()
