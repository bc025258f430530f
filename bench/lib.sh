# shellcheck shell=bash
# What bench/run.sh and bench/copy_ways.sh share; sourced by both, not run on its own.

# The programs to time: those in directory $1 or, when $1 is empty, a Release build of them
# (without the tests) made in build-bench/. Sets $cutpart and $sewpart.
use_programs() {
  local bin_dir=$1 repo
  repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  if [ -z "$bin_dir" ]; then
    echo "building cutpart and sewpart (Release) in build-bench/"
    cmake -S "$repo" -B "$repo/build-bench" -DCMAKE_BUILD_TYPE=Release \
      -DPARTSET_BUILD_TESTS=OFF >/dev/null
    cmake --build "$repo/build-bench" -j "$(nproc)" --target cutpart sewpart >/dev/null
    bin_dir="$repo/build-bench/bin"
  fi
  cutpart="$bin_dir/cutpart"
  sewpart="$bin_dir/sewpart"
  [ -x "$cutpart" ] && [ -x "$sewpart" ] || { echo "no programs in $bin_dir" >&2; exit 2; }
}

# A new scratch directory named $2-XXXXXX in $1, in $work, removed when the script ends.
make_work_directory() {
  work=$(mktemp -d "$1/$2-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  trap 'exit 130' INT TERM
}

# A source of $2 MiB of random bytes, $1/BENCH.BIN, and its set cut at $3 K in $1/set/, written
# back to the disk.
make_source_and_set() {
  local dir=$1 mib=$2 part_k=$3
  mkdir -p "$dir/set"
  head -c $((mib * 1048576)) /dev/urandom >"$dir/BENCH.BIN"
  (cd "$dir/set" && "$cutpart" -filesize "$part_k" ../BENCH.BIN >/dev/null 2>&1 || true)
  sync
}

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
    else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
