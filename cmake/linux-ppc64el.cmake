# CMake toolchain file: cross-compile for Debian ppc64el (64-bit POWER, little-endian)
# with Debian's g++-powerpc64le-linux-gnu and run the result under qemu-user (qemu-ppc64le).
# 64-bit, little-endian; plain char is unsigned, as on ARM and s390x.
#
#   cmake -S . -B build-arch-ppc64el -DCMAKE_TOOLCHAIN_FILE=cmake/linux-ppc64el.cmake
#   cmake --build build-arch-ppc64el -j2 && ctest --test-dir build-arch-ppc64el
#
# bash tests/arch/run.sh ppc64el does that and runs the command-line tests against its programs.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(PARTSET_CROSS_TRIPLET powerpc64le-linux-gnu)
set(PARTSET_QEMU_NAME qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
