# CMake toolchain file: cross-compile for Debian arm64 (64-bit ARM)
# with Debian's g++-aarch64-linux-gnu and run the result under qemu-user (qemu-aarch64).
# 64-bit, little-endian.
#
#   cmake -S . -B build-arch-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake
#   cmake --build build-arch-arm64 -j2 && ctest --test-dir build-arch-arm64
#
# bash tests/arch/run.sh arm64 does that and runs the command-line tests against its programs.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PARTSET_CROSS_TRIPLET aarch64-linux-gnu)
set(PARTSET_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
