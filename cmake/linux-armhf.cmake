# CMake toolchain file: cross-compile for Debian armhf (32-bit ARM, hardware floating point)
# with Debian's g++-arm-linux-gnueabihf and run the result under qemu-user (qemu-arm).
# Its C library's off_t is 32-bit unless the build asks for 64-bit file offsets.
#
#   cmake -S . -B build-arch-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/linux-armhf.cmake
#   cmake --build build-arch-armhf -j2 && ctest --test-dir build-arch-armhf
#
# bash tests/arch/run.sh armhf does that and runs the command-line tests against its programs.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PARTSET_CROSS_TRIPLET arm-linux-gnueabihf)
set(PARTSET_QEMU_NAME qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
