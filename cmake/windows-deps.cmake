# What the Windows build takes from Debian's packages: the header-only libraries (SimpleIni,
# CLI11) from the host's /usr/include, and GoogleTest built from the sources Debian ships.
# Only those headers are made visible: the rest of /usr/include is glibc's and must not mix
# with the mingw-w64 headers.
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
file(CREATE_LINK /usr/include/SimpleIni.h ${host_headers}/SimpleIni.h SYMBOLIC)
file(CREATE_LINK /usr/include/CLI ${host_headers}/CLI SYMBOLIC)

add_library(sumbra_simpleini INTERFACE)
target_include_directories(sumbra_simpleini SYSTEM INTERFACE ${host_headers})
add_library(PkgConfig::SIMPLEINI ALIAS sumbra_simpleini)
add_library(sumbra_cli11 INTERFACE)
target_include_directories(sumbra_cli11 SYSTEM INTERFACE ${host_headers})
add_library(CLI11::CLI11 ALIAS sumbra_cli11)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
# It names its targets GTest::gtest and GTest::gtest_main itself, as find_package does.
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
