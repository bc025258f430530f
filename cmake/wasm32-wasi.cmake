# CMake toolchain file: builds the browser page's WebAssembly module with Debian's clang and its
# wasm32 runtime (clang-19, lld-19, libc++-19-dev-wasm32, libc++abi-19-dev-wasm32,
# libclang-rt-19-dev-wasm32, wasi-libc). The page lands in build-web/page/.
#
#   cmake -S . -B build-web --toolchain cmake/wasm32-wasi.cmake && cmake --build build-web -j2
#
# The unit tests are built for the same target and run under Node (tests/web/wasi_run.mjs), so
# ctest --test-dir build-web runs the format's tables on the code the page runs.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(PARTSET_WEB ON)

set(PARTSET_WASM_TRIPLE wasm32-wasi)
find_program(CMAKE_C_COMPILER NAMES clang-19 clang REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang++-19 clang++ REQUIRED)
set(CMAKE_C_COMPILER_TARGET ${PARTSET_WASM_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${PARTSET_WASM_TRIPLE})
# Debian puts the wasm32 headers and libraries under /usr (include/wasm32-wasi, lib/wasm32-wasi).
set(CMAKE_SYSROOT /usr)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)

# No exceptions anywhere in the project; without them libc++'s error paths end in a trap.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Node's WASI, with the page's host functions stubbed.
find_program(PARTSET_NODE node)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PARTSET_NODE} ${CMAKE_CURRENT_LIST_DIR}/../tests/web/wasi_run.mjs)
