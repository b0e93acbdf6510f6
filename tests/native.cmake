# The native build's tests (included by tests/CMakeLists.txt when VEL_NATIVE): the unit tests that
# are about the program rather than the simulated machine, cross-built with GoogleTest and run by
# ctest under Wine (CMAKE_CROSSCOMPILING_EMULATOR), and velstart for the scenario runs under Wine
# (scripts/native-scenarios.sh). WINEPREFIX names the prefix the tests run in.
# (velstart is written on <windows.h> alone and links only the system's libraries.)
add_executable(velstart ${CMAKE_CURRENT_SOURCE_DIR}/scenarios/velstart/main.cpp)
target_link_libraries(velstart PRIVATE ole32 oleaut32 uuid advapi32)

# The tests of the other folders make their files on a simulated machine (TempMachine, the
# scenario machine); those that need none run here, with the native platform's own tests.
set(native_tests native/NativePlatformTest.cpp registry/MacroExpansionTest.cpp res/SetupResourcesTest.cpp
    win/CodePageTest.cpp)
set(VEL_TEST_LIBS velcore velafx velwin velres vellzhufenc veluninstallcore)
foreach(n native)
  set(d ${CMAKE_CURRENT_SOURCE_DIR}/${n})
  list(TRANSFORM native_tests PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE srcs)
  add_executable(test_${n} ${srcs})
  target_include_directories(test_${n} PRIVATE ${CMAKE_SOURCE_DIR} ${d})
  target_link_libraries(test_${n} PRIVATE velui_script ${VEL_TEST_LIBS} GTest::gtest GTest::gtest_main GTest::gmock
                        Threads::Threads)
  target_compile_definitions(test_${n} PRIVATE VEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             VEL_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  # The tests are listed when ctest runs (under Wine), not while building.
  gtest_discover_tests(test_${n} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
endforeach()

# The native user interface's tests need a display (Wine on Xvfb) and real X input: they are not
# ctest's; scripts/test-win32ui.sh runs test_win32ui under an Xvfb and a Wine prefix of its own.
if(TARGET velui_win32)
  file(GLOB win32ui_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win32ui/*.cpp)
  add_executable(test_win32ui ${win32ui_srcs} ${CMAKE_CURRENT_SOURCE_DIR}/support/ProgramResources.cpp)
  target_include_directories(test_win32ui PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/win32ui)
  target_link_libraries(test_win32ui PRIVATE velui_win32 ${VEL_TEST_LIBS} GTest::gtest GTest::gtest_main
                        Threads::Threads)
endif()
