# CMake toolchain file: cross-compile for Debian s390x (64-bit IBM Z)
# with Debian's g++-s390x-linux-gnu and run the result under qemu-user (qemu-s390x).
# 64-bit and big-endian: the one target whose byte order differs from the host's.
#
#   cmake -S . -B build-arch-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/linux-s390x.cmake
#   cmake --build build-arch-s390x -j2 && ctest --test-dir build-arch-s390x
#
# bash tests/arch/run.sh s390x does that and runs the command-line tests against its programs.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(PARTSET_CROSS_TRIPLET s390x-linux-gnu)
set(PARTSET_QEMU_NAME qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
