# Settings of the native Win32 build: system headers, static runtime, GoogleTest from source.
set(VEL_BENCH OFF CACHE BOOL "" FORCE)
# Windows 7 is the oldest system whose calls the native layer uses (RegDeleteTree).
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601)
# A 64-bit time_t, as on Linux: the 32-bit runtime's default one ends in January 2038, after
# which every CTime (file times, the overwrite check's comparison) failed.
add_compile_definitions(__MINGW_USE_VC2005_COMPAT)
# The runtime's localtime_r and gmtime_r (thread-safe forms the portable code uses).
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS)
# One .exe that needs no DLL of the compiler: the C++ and threads runtimes linked in.
add_link_options(-static -static-libgcc -static-libstdc++)
# Debian's googletest package ships the sources; they are built for Windows once per build tree.
set(VEL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built for the native tests")
if(EXISTS ${VEL_GTEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The sources define the GTest:: names themselves (newer releases); older ones get them here.
  foreach(t gtest gtest_main gmock)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
endif()
