# Cross-builds the Windows programs on Debian with mingw-w64 (package g++-mingw-w64-x86-64).
# The posix thread model is the one whose std::thread and std::mutex work without extra code.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

# Libraries and headers come from the cross tree only; programs (the build tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program carries its C and C++ run-time and the thread library, so it runs on a bare
# Windows (or Wine) without DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Test programs are listed by running them; under a cross build that needs Wine.
find_program(SUMBRA_WINE wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SUMBRA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SUMBRA_WINE})
endif()
