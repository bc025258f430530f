# CMake toolchain file: cross-compile for 64-bit Windows with MinGW-w64
# (Debian 12: package g++-mingw-w64-x86-64-posix) and run the resulting
# .exe files under wine (package wine64).
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#   cmake --build build-win && ctest --test-dir build-win
#
# Executables are linked fully static, so they need no MinGW DLLs at run
# time (only KERNEL32.dll, msvcrt.dll and bcrypt.dll, which every Windows and wine has).
#
# Cache variables you may set on the command line:
#   MINGW_TRIPLET   compiler prefix            (default x86_64-w64-mingw32)
#   MINGW_THREADS   posix or win32 GCC variant (default posix)
#   WINE_LOADER     wine loader used to run tests (found automatically)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32 CACHE STRING "MinGW-w64 target triplet")
# posix: GCC 12 only provides std::thread / std::mutex with this variant,
# and GoogleTest builds and runs cleanly with it.
set(MINGW_THREADS posix CACHE STRING "MinGW-w64 GCC thread model (posix or win32)")

# Prefer the explicitly suffixed compilers (present whichever variant is the
# update-alternatives default), fall back to the plain names.
find_program(MINGW_CC NAMES ${MINGW_TRIPLET}-gcc-${MINGW_THREADS} ${MINGW_TRIPLET}-gcc REQUIRED)
find_program(MINGW_CXX NAMES ${MINGW_TRIPLET}-g++-${MINGW_THREADS} ${MINGW_TRIPLET}-g++ REQUIRED)
find_program(MINGW_RC NAMES ${MINGW_TRIPLET}-windres windres)
set(CMAKE_C_COMPILER "${MINGW_CC}")
set(CMAKE_CXX_COMPILER "${MINGW_CXX}")
if(MINGW_RC)
  set(CMAKE_RC_COMPILER "${MINGW_RC}")
endif()

# Headers and libraries come from the MinGW sysroot only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static executables: libgcc, libstdc++ and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Run cross-built programs (ctest, gtest_discover_tests) under wine.
# Debian's wine64 keeps its loader off the PATH, in wine's library folder.
if(NOT WINE_LOADER AND DEFINED ENV{WINE_LOADER})
  set(WINE_LOADER "$ENV{WINE_LOADER}" CACHE FILEPATH "wine loader for running .exe files")
endif()
find_program(WINE_LOADER
  NAMES wine64 wine
  PATHS /usr/lib/wine
        /usr/lib64/wine
        /usr/lib/x86_64-linux-gnu/wine
        /opt/wine-stable/bin
        /opt/wine-devel/bin
        /opt/wine-staging/bin
  DOC "wine loader for running .exe files"
  NO_CMAKE_FIND_ROOT_PATH)

if(WINE_LOADER)
  # The wrapper silences wine (WINEDEBUG=-all), suppresses the Mono/Gecko
  # prompts, and creates the prefix quietly on first use. Run through
  # /bin/sh so a lost executable bit does not matter.
  set(CMAKE_CROSSCOMPILING_EMULATOR
      /bin/sh "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh" "${WINE_LOADER}")
else()
  message(WARNING
    "wine not found (looked for wine64/wine in PATH and /usr/lib/wine); "
    "Windows executables will build but tests cannot run. "
    "Install wine64 or pass -DWINE_LOADER=/path/to/wine64.")
endif()
