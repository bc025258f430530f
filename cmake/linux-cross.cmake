# Shared part of the Linux cross toolchain files (linux-i386.cmake, linux-armhf.cmake, ...):
# Debian's cross compiler for PARTSET_CROSS_TRIPLET, its libraries under /usr/TRIPLET, and
# qemu-user to run what it builds. A target's file sets, before including this one:
#   CMAKE_SYSTEM_PROCESSOR   the target's processor
#   PARTSET_CROSS_TRIPLET    the compiler prefix, e.g. arm-linux-gnueabihf
#   PARTSET_QEMU_NAME        the emulator, e.g. qemu-arm
#   PARTSET_CROSS_MULTIARCH  Debian's multiarch directory, when it is not the triplet
#                            (i386-linux-gnu for i686-linux-gnu)
#
#   cmake -S . -B build-arch-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/linux-armhf.cmake
#   cmake --build build-arch-armhf && ctest --test-dir build-arch-armhf
#
# The programs and tests link to the target's C library dynamically, as a Debian package's
# programs do; the emulator finds it (and the target's loader) under /usr/TRIPLET through its
# -L option. Cache variable you may set on the command line:
#   PARTSET_QEMU   the emulator (default: PARTSET_QEMU_NAME, or its -static build, on PATH)

set(CMAKE_SYSTEM_NAME Linux)

find_program(PARTSET_CROSS_CXX NAMES ${PARTSET_CROSS_TRIPLET}-g++ REQUIRED)
find_program(PARTSET_CROSS_CC NAMES ${PARTSET_CROSS_TRIPLET}-gcc REQUIRED)
set(CMAKE_CXX_COMPILER "${PARTSET_CROSS_CXX}")
# GoogleTest, built from its sources for the target, is a C and C++ project.
set(CMAKE_C_COMPILER "${PARTSET_CROSS_CC}")

set(PARTSET_CROSS_SYSROOT /usr/${PARTSET_CROSS_TRIPLET})

# Headers and libraries come from the target's tree only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH ${PARTSET_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# OpenSSL's libcrypto for the target: Debian's multiarch package libssl-dev:ARCH, installed
# (the default) or unpacked into a directory of its own, given as PARTSET_CROSS_OPENSSL_ROOT
# (tests/arch/run.sh does that, since an installed one must have the very version of the host's
# libssl-dev, which an archive does not always carry for every architecture). Its library is
# under usr/lib/MULTIARCH, the target's configuration headers under usr/include/MULTIARCH, the
# others under usr/include. The static library, so that the emulator needs no libcrypto of the
# target at run time.
if(NOT PARTSET_CROSS_MULTIARCH)
  set(PARTSET_CROSS_MULTIARCH ${PARTSET_CROSS_TRIPLET})
endif()
set(PARTSET_CROSS_OPENSSL_ROOT "" CACHE PATH
    "where libssl-dev:ARCH is unpacked (empty: installed in the system)")
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${PARTSET_CROSS_OPENSSL_ROOT}/usr/include/${PARTSET_CROSS_MULTIARCH})
if(PARTSET_CROSS_OPENSSL_ROOT)
  # The cross compiler searches the system's /usr/include itself, after these.
  list(APPEND CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${PARTSET_CROSS_OPENSSL_ROOT}/usr/include)
endif()
set(OPENSSL_INCLUDE_DIR ${PARTSET_CROSS_OPENSSL_ROOT}/usr/include CACHE PATH "" FORCE)
set(OPENSSL_CRYPTO_LIBRARY
    ${PARTSET_CROSS_OPENSSL_ROOT}/usr/lib/${PARTSET_CROSS_MULTIARCH}/libcrypto.a
    CACHE FILEPATH "" FORCE)

# Run cross-built programs (ctest, gtest_discover_tests) under qemu-user.
find_program(PARTSET_QEMU NAMES ${PARTSET_QEMU_NAME} ${PARTSET_QEMU_NAME}-static
             DOC "qemu-user emulator for ${CMAKE_SYSTEM_PROCESSOR} programs"
             NO_CMAKE_FIND_ROOT_PATH)
if(PARTSET_QEMU)
  # The loader comes from the cross tree (-L); LD_LIBRARY_PATH makes it take the C library from
  # there too. Without it, where the target's multiarch packages are installed beside the cross
  # tree (libc6:ppc64el, pulled in by libssl-dev:ppc64el), the loader looks in
  # /lib/TRIPLET first and pairs itself with another build of the C library: on ppc64el every
  # program then dies at start ("stack smashing detected").
  set(CMAKE_CROSSCOMPILING_EMULATOR "${PARTSET_QEMU}" -L "${PARTSET_CROSS_SYSROOT}"
      -E "LD_LIBRARY_PATH=${PARTSET_CROSS_SYSROOT}/lib")
else()
  message(WARNING
    "${PARTSET_QEMU_NAME} not found: ${CMAKE_SYSTEM_PROCESSOR} programs will build but tests "
    "cannot run. Install qemu-user or pass -DPARTSET_QEMU=/path/to/${PARTSET_QEMU_NAME}.")
endif()
