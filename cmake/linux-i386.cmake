# CMake toolchain file: cross-compile for Debian i386 (32-bit x86)
# with Debian's g++-i686-linux-gnu and run the result under qemu-user (qemu-i386).
# Its C library's off_t is 32-bit unless the build asks for 64-bit file offsets.
#
#   cmake -S . -B build-arch-i386 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i386.cmake
#   cmake --build build-arch-i386 -j2 && ctest --test-dir build-arch-i386
#
# bash tests/arch/run.sh i386 does that and runs the command-line tests against its programs.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PARTSET_CROSS_TRIPLET i686-linux-gnu)
set(PARTSET_CROSS_MULTIARCH i386-linux-gnu)
set(PARTSET_QEMU_NAME qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
