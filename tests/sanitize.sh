#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test
# suite (unit and command-line tests; the latter run the sanitized programs). A sanitizer report
# ends the process that made it with status 86 (never the programs' own 0 or 1), so the test that
# ran it fails. Arguments go to ctest; without any, it leaves out the huge-file tests (label
# "huge", several GiB each: `bash tests/sanitize.sh -L huge`), the fault and kill sweeps (label
# "faults": thousands of runs under strace, a quarter of an hour under the sanitizers, which the
# native build sweeps in CI: `bash tests/sanitize.sh -L faults`), and the second runs of the
# command-line suites with the in-kernel copy turned off (loop_only.*): the buffer loop's memory
# is the unit tests' and the checked runs' (hashing moves every byte through the buffers).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${SANITIZE_BUILD:-build-asan}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:exitcode=86}"

if [ $# -eq 0 ]; then
  set -- -LE 'huge|faults' -E '^loop_only\.'
fi

cmake -S . -B "$build" -DPARTSET_SANITIZE=ON >/dev/null
cmake --build "$build" -j 2
ctest --test-dir "$build" --output-on-failure -j 2 "$@"
