# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model of g++-mingw-w64-x86-64-posix, for std::thread and
# std::mutex):
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKATHRIX_QT=OFF
#
# The programs are linked statically, so they run (under Wine or on Windows)
# without the compiler's DLLs beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KATHRIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KATHRIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KATHRIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KATHRIX_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KATHRIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Eigen is headers only: the build machine's copy serves any target.
if(EXISTS /usr/share/eigen3/cmake/Eigen3Config.cmake)
  set(Eigen3_DIR /usr/share/eigen3/cmake CACHE PATH "Eigen's CMake package (headers only)")
endif()
# GoogleTest is built from source with the same compiler.
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  set(KATHRIX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree, built with the project")
endif()
# CTest runs the test programs under Wine.
find_program(KATHRIX_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(KATHRIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KATHRIX_WINE})
endif()
