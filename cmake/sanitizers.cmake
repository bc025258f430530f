# Instrumented builds.
#
# PARTSET_SANITIZE=ON builds everything (libraries, programs, tests) with AddressSanitizer and
# UndefinedBehaviorSanitizer; any finding ends the process with a report on standard error.
#
# PARTSET_FUZZ=ON (clang only) builds the libFuzzer targets of tests/fuzz as well; it implies the
# sanitizers and adds the fuzzer's coverage instrumentation to every library the targets call.

option(PARTSET_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PARTSET_FUZZ "Build the libFuzzer targets in tests/fuzz (clang only)" OFF)

# Without the vptr check: UndefinedBehaviorSanitizer checks an object's dynamic type by writing
# into a pipe of its own, and the fault sweep fails those system calls as if they were the run's
# (a failed pipe2 or write there is reported as a bad type, or ends the run with a failed check).
set(PARTSET_SANITIZER_FLAGS
  -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
  -fno-sanitize-recover=all)

if(PARTSET_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR
      "PARTSET_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(PARTSET_SANITIZE OR PARTSET_FUZZ)
  add_compile_options(${PARTSET_SANITIZER_FLAGS})
  add_link_options(${PARTSET_SANITIZER_FLAGS})
endif()
