# CMake toolchain file: cross-builds for 64-bit Windows with Debian's
# MinGW-w64 against the static library prefix made by
# scripts/windows/build_deps.sh.
#
#   prefix=$(bash scripts/windows/build_deps.sh | tail -1)
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DWELL_WIN_DEPS="$prefix"
#
# The prefix may also come from the WELL_WIN_DEPS environment variable.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model gives std::thread, std::mutex and friends.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_AR x86_64-w64-mingw32-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB x86_64-w64-mingw32-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT WELL_WIN_DEPS AND DEFINED ENV{WELL_WIN_DEPS})
  set(WELL_WIN_DEPS "$ENV{WELL_WIN_DEPS}")
endif()
if(NOT WELL_WIN_DEPS)
  message(FATAL_ERROR "Set WELL_WIN_DEPS to the prefix printed by scripts/windows/build_deps.sh")
endif()
# The toolchain file is read again for every try_compile project, which does
# not see the cache: hand the prefix on through the environment.
set(ENV{WELL_WIN_DEPS} "${WELL_WIN_DEPS}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES WELL_WIN_DEPS)

# Libraries, headers and CMake packages come from the prefix (first, so its
# static libz.a wins over the MinGW sysroot's libz.dll.a) and the MinGW
# sysroot only; never from the Linux host. Programs are host programs.
set(CMAKE_FIND_ROOT_PATH "${WELL_WIN_DEPS}" /usr/x86_64-w64-mingw32)
list(APPEND CMAKE_PREFIX_PATH "${WELL_WIN_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Header-only libraries without a package file (CLI11, copied into the
# prefix by build_deps.sh) are found in the prefix's include folder, never in
# the Linux host's /usr/include.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "${WELL_WIN_DEPS}/include")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${WELL_WIN_DEPS}/include")

# The prefix's wrapper looks only in the prefix and always asks for the
# static link lines (Libs.private and Requires.private included).
set(PKG_CONFIG_EXECUTABLE "${WELL_WIN_DEPS}/bin/x86_64-w64-mingw32-pkg-config"
    CACHE FILEPATH "pkg-config for the Windows prefix")

# One self-contained .exe: libgcc, libstdc++ and winpthread linked in, so it
# imports only Windows system DLLs. -mbig-obj because template-heavy
# translation units (JSON, fmt, tests) overflow the default COFF section
# limit.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")

# Test programs are Windows programs: list GoogleTest cases when CTest runs
# (under Wine), not while building, so a build needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(_well_wine_run "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine_run.sh")
  if(EXISTS "${_well_wine_run}")
    get_filename_component(_well_wine_run "${_well_wine_run}" ABSOLUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${_well_wine_run}")
  endif()
endif()
