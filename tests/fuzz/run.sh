#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each from its seed corpus for a bounded time. Any crash, sanitizer report, hang or
# broken property fails the script; the input that caused it is kept in the build directory.
#
#   FUZZ_SECONDS  seconds per target (default 8)
#   FUZZ_BUILD    build directory (default build-fuzz)
#   FUZZ_TARGETS  targets to run, separated by blanks (default all)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-8}"
build="${FUZZ_BUILD:-build-fuzz}"
targets="${FUZZ_TARGETS:-take_header first_part_header continuation_header source_name stored_name first_part_path decimal path_answer checksum_line erasure_rebuild region_kernel}"

# clang and its fuzzer runtime; a fresh Debian machine may lack them.
if ! command -v clang++ >/dev/null ||
  ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  echo "installing: clang libclang-rt-dev"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends clang libclang-rt-dev </dev/null
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DPARTSET_FUZZ=ON \
  -DPARTSET_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_targets -j 2

mkdir -p "$build/findings"
failed=()
for target in $targets; do
  corpus="$build/corpus/$target"  # inputs found in earlier runs; the seeds stay untouched
  mkdir -p "$corpus"
  log="$build/findings/$target.log"
  if "$build/bin/fuzz_$target" "$corpus" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -max_len=1024 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" >"$log" 2>&1; then
    status=passed
  else
    status=FAILED
    failed+=("$target")
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  printf '%-20s %-6s %12s executions in %ss\n' "$target" "$status" "${runs:-?}" "$seconds"
  if [ "$status" = FAILED ]; then
    tail -n 40 "$log"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs and logs in $build/findings)"
  exit 1
fi
