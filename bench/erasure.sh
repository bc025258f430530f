#!/usr/bin/env bash
# Builds the recovery code's library (Release, in build-bench/) and bench/erasure_kernels.cpp
# against it, and runs it: the region kernel's speed per field and per kernel this processor
# runs, and the speed of encoding and rebuilding 8+1, 8+4, 99+4 and 300+4 shards of 1 MiB. Medians;
# Markdown tables on standard output. Rates are per second of the thread's processor time, so a
# busy machine slows them less than it would wall-clock figures (caches are still shared).
#
#   bench/erasure.sh                 full run (a minute or two)
#   bench/erasure.sh --smoke         few and small measurements, as a check that the bench works
#   bench/erasure.sh --runs N        measurements per figure (default 11)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in
  -h | --help) sed -n '2,9p' "$0"; exit 0 ;;
esac

cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release -DPARTSET_BUILD_TESTS=OFF \
  >/dev/null
cmake --build "$repo/build-bench" -j 2 --target partset_erasure >/dev/null
bench="$repo/build-bench/erasure_kernels"
g++ -O2 -std=c++17 -Wall -Wextra -Wpedantic -I "$repo/common" -o "$bench" \
  "$repo/bench/erasure_kernels.cpp" "$repo/build-bench/common/erasure/libpartset_erasure.a"
echo "#### $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //') ($(nproc) cores)"
echo
"$bench" "$@"
