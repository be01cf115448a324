# GoogleTest for the tests: the installed package, or (cross builds, where no
# package for the target is installed) its source tree built here with the
# project's compiler, named KATHRIX_GTEST_SOURCE.
set(KATHRIX_GTEST_SOURCE "" CACHE PATH "GoogleTest's source tree to build with the project (empty: the installed package)")
if(KATHRIX_GTEST_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${KATHRIX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Tests that exercise what only POSIX systems have (FIFOs, /proc, poll,
# pseudo-terminals, fork, symbolic links and modes): kept out of the Windows
# build, whose own cases are in the same folders.
set(KATHRIX_POSIX_ONLY_TESTS
    tests/app/CrashSafeFilesTest.cpp
    tests/app/SameFileTest.cpp)
function(kathrix_drop_posix_only_tests var)
  if(NOT WIN32)
    return()
  endif()
  set(kept "")
  foreach(src IN LISTS ${var})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(NOT rel IN_LIST KATHRIX_POSIX_ONLY_TESTS)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# One CTest entry per GoogleTest case where the program can be asked for its
# cases at build time; a cross build (the cases would be listed under an
# emulator at every build) runs each program as one test.
# The ngspice checks of the SPICE export call ngspice through a POSIX shell.
set(KATHRIX_WINDOWS_TEST_FILTER_test_model "-ModelFiles.Ngspice*")
function(kathrix_add_gtest target workdir)
  if(CMAKE_CROSSCOMPILING)
    set(args "")
    if(WIN32 AND DEFINED KATHRIX_WINDOWS_TEST_FILTER_${target})
      set(args "--gtest_filter=${KATHRIX_WINDOWS_TEST_FILTER_${target}}")
    endif()
    add_test(NAME ${target} COMMAND ${target} ${args} WORKING_DIRECTORY ${workdir})
  else()
    gtest_discover_tests(${target} WORKING_DIRECTORY ${workdir}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                 # The tests' own data and settings folders: the user's library
                 # and remembered settings are never read or written.
                 ENVIRONMENT_MODIFICATION
                   "KATHRIX_BIN_DIR=set:${CMAKE_BINARY_DIR};XDG_DATA_HOME=set:${workdir}/data;XDG_CONFIG_HOME=set:${workdir}/config;KATHRIX_SETTINGS=set:${workdir}/config/kathrix-test.ini"
      DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES)
  endif()
endfunction()

# Windows only: the console's events (tests/windows), on the batch layer or,
# in a build without Qt (which has no batch layer), on its console handling
# alone.
function(kathrix_add_windows_tests)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
  add_executable(test_windows ${sources})
  if(TARGET kathrix_batch)
    target_link_libraries(test_windows PRIVATE kathrix_batch)
  else()
    target_sources(test_windows PRIVATE ${CMAKE_SOURCE_DIR}/src/batch/Signals.cpp
                                        ${CMAKE_SOURCE_DIR}/src/batch/SignalsWindows.cpp)
    target_include_directories(test_windows PRIVATE ${KATHRIX_LAYER_ROOTS}/app ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(test_windows PRIVATE kathrix_app)
  endif()
  # Its own main (tests/windows/WindowsMain.cpp): it also echoes arguments.
  target_link_libraries(test_windows PRIVATE kathrix_warnings GTest::gtest)
  set(workdir ${CMAKE_BINARY_DIR}/testrun/windows)
  file(MAKE_DIRECTORY ${workdir})
  kathrix_add_gtest(test_windows ${workdir})
endfunction()
