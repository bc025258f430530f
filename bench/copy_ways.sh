#!/usr/bin/env bash
# Times the ways of bench/copy_ways.cpp against cat (join) and split -b (split), together with
# sewpart and cutpart themselves, on generated sets in the page cache and cold. Every command of
# a comparison runs once per round, in a new random order each round, so that a change of the
# machine's state falls on all; the figures are medians of the rounds.
# bench/copy_ways.md is the study written by hand from its tables.
#
#   bench/copy_ways.sh                 the full study (about half an hour; needs root for cold)
#   bench/copy_ways.sh --smoke         a few MiB and two rounds, as a check that it works
# Options:
#   --sizes "MiB ..."    file sizes in MiB (default "1024 64")
#   --states "..."       "cache" (parts in the page cache, writeback not counted) and/or "cold"
#                        (caches dropped before every run, the run ends with sync of its outputs)
#   --modes "..."        "join" and/or "split" (default both)
#   --ways "..."         only these ways of copy_ways (labels as in the tables; default all)
#   --runs N             measured rounds (default 11)
#   --warmup N           unmeasured rounds before them (default 3; see run_rounds)
#   --part-k K           part size in K (default 32767, the largest; --smoke: 1024)
#   --bin DIR            cutpart and sewpart from DIR (default: a Release build in build-bench/)
#   --before DIR         also time the cutpart and sewpart in DIR (an older build), for a
#                        before/after table
#   --dir DIR            where the files go (default: $TMPDIR or /tmp)
#   --out FILE           where the Markdown tables go (default: standard output only)
# Timing: perf stat (task-clock = CPU of the command and its children; duration_time = wall).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/lib.sh"
sizes="1024 64"
states="cache cold"
modes="join split"
only_ways=""
runs=11
part_k=32767
bin_dir=""
before_dir=""
work_parent=${TMPDIR:-/tmp}
out=""
warmup=3

while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) sizes="4"; runs=2; part_k=1024 ;;
    --part-k) part_k=$2; shift ;;
    --sizes) sizes=$2; shift ;;
    --states) states=$2; shift ;;
    --modes) modes=$2; shift ;;
    --ways) only_ways=$2; shift ;;
    --runs) runs=$2; shift ;;
    --bin) bin_dir=$(cd "$2" && pwd); shift ;;
    --before) before_dir=$(cd "$2" && pwd); shift ;;
    --dir) work_parent=$2; shift ;;
    --out) out=$2; shift ;;
    --warmup) warmup=$2; shift ;;
    -h | --help) sed -n '2,24p' "$0"; exit 0 ;;
    *) echo "bench/copy_ways.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

command -v perf >/dev/null || { echo "bench/copy_ways.sh: needs perf (linux-perf)" >&2; exit 2; }
case " $states " in
  *" cold "*) [ "$(id -u)" -eq 0 ] ||
    { echo "bench/copy_ways.sh: dropping caches needs root; use --states cache" >&2; exit 2; } ;;
esac

make_work_directory "$work_parent" copy-ways
use_programs "$bin_dir"
ways="$work/copy_ways"
g++ -O2 -std=c++17 -Wall -Wextra -static-libstdc++ -static-libgcc -o "$ways" \
  "$repo/bench/copy_ways.cpp"

part_bytes=$((part_k * 1024))
# label=options+way; the options (--pipe, --window) are written with '+' for spaces.
join_ways="cfr cfr-src-aligned cfr-out-aligned splice splice-64k=--pipe+65536+splice mmap-populate
  mmap-populate-whole=--window+0+mmap-populate mmap-sequential readwrite bounce mmap-bounce"
split_ways="cfr cfr-src-aligned cfr-out-aligned splice splice-64k=--pipe+65536+splice mmap-populate
  readwrite bounce mmap-bounce"
way_label() { echo "${1%%=*}"; }
# True when the way is to be timed (--ways).
way_wanted() {
  [ -z "$only_ways" ] && return 0
  case " $only_ways " in *" $(way_label "$1") "*) return 0 ;; esac
  return 1
}
way_name() { echo "${1##*[=+]}"; }
way_options() { case "$1" in *=*) local a=${1#*=}; a=${a%+*}; echo "${a//+/ }" ;; esac; }

# Runs one command under perf stat in directory $1; prints "cpu_seconds wall_seconds". The
# status is not looked at (cutpart ends with status 1 after a split, as specified).
time_once() {
  local dir=$1 command=$2
  rm -f "$work/stat"
  (cd "$dir" && eval "perf stat -x, -o '$work/stat' -e task-clock,duration_time -- $command" \
    >/dev/null 2>&1) || true
  [ -s "$work/stat" ] || { echo "not timed: $command" >&2; exit 1; }
  awk -F, '$3 == "task-clock" { cpu = $1 / 1000 } $3 == "duration_time" { wall = $1 / 1e9 }
    END { printf "%.6f %.6f\n", cpu, wall }' "$work/stat"
}

# Runs the labelled commands ("label<TAB>command" lines in file $2) in rounds in directory $1,
# cleaning with $3 before each run; in the cold state the caches are dropped after the clean.
# Writes "label cpu wall least_cpu most_cpu" to $5 (medians, and the spread of the CPU), the
# first line's command being the peer.
run_rounds() {
  local dir=$1 list=$2 clean=$3 state=$4 medians=$5
  local samples="$work/samples" count round
  : >"$samples"
  count=$(wc -l <"$list")
  # Rounds up to 0 warm up and are not counted: on a virtual machine whose host backs memory only
  # when it is first touched, the first large writes after the files were made pay for that.
  for ((round = 1 - warmup; round <= runs; round++)); do
    local index
    for index in $(shuf -i 1-"$count"); do
      local line label command timing
      line=$(sed -n "${index}p" "$list")
      label=${line%%$'\t'*}
      command=${line#*$'\t'}
      (cd "$dir" && eval "$clean") && sync
      [ "$state" = cold ] && echo 3 >/proc/sys/vm/drop_caches
      timing=$(time_once "$dir" "$command")
      [ "$round" -gt 0 ] && echo "$label $timing" >>"$samples"
    done
    printf '.'
  done
  echo
  (cd "$dir" && eval "$clean")
  : >"$medians"
  while IFS=$'\t' read -r label _; do
    local cpu wall least most
    cpu=$(awk -v l="$label" '$1 == l { print $2 }' "$samples" | median)
    wall=$(awk -v l="$label" '$1 == l { print $3 }' "$samples" | median)
    least=$(awk -v l="$label" '$1 == l { print $2 }' "$samples" | sort -g | head -n 1)
    most=$(awk -v l="$label" '$1 == l { print $2 }' "$samples" | sort -g | tail -n 1)
    echo "$label $cpu $wall $least $most" >>"$medians"
  done <"$list"
}

# A Markdown table of the medians in $1 with the ratios to its first line.
table_of() {
  echo "| command | CPU | wall | CPU / peer | wall / peer | CPU least-most |"
  echo "|---|---:|---:|---:|---:|---:|"
  awk 'NR == 1 { pc = $2; pw = $3 }
    { printf "| %s | %.1f ms | %.1f ms | %.2f | %.2f | %.0f-%.0f ms |\n", $1, $2 * 1000,
      $3 * 1000, $2 / pc, $3 / pw, $4 * 1000, $5 * 1000 }' "$1"
}

# With "sync" the command ends by writing its outputs back (cold runs count the writeback).
wrapped() {
  local state=$1 command=$2 outputs=$3
  if [ "$state" = cold ]; then
    printf "sh -c \"%s; sync %s\"" "$command" "$outputs"
  else
    printf '%s' "$command"
  fi
}

join_list() {
  local state=$1 parts=$2
  printf 'cat\t%s\n' "$(wrapped "$state" "cat $parts > OUT" OUT)"
  printf 'sewpart\t%s\n' "$(wrapped "$state" "$sewpart -filename OUT ../set/BENCH01.spt" OUT)"
  [ -n "$before_dir" ] && printf 'sewpart-before\t%s\n' \
    "$(wrapped "$state" "$before_dir/sewpart -filename OUT ../set/BENCH01.spt" OUT)"
  local way
  for way in $join_ways; do
    way_wanted "$way" || continue
    printf '%s\t%s\n' "$(way_label "$way")" "$(wrapped "$state" \
      "$ways $(way_options "$way") join $(way_name "$way") OUT $parts" OUT)"
  done
}

split_list() {
  local state=$1
  printf 'split-b\t%s\n' "$(wrapped "$state" "split -b $part_bytes ../BENCH.BIN" "x??")"
  printf 'cutpart\t%s\n' \
    "$(wrapped "$state" "$cutpart -filesize $part_k ../BENCH.BIN" "BENCH??.spt")"
  [ -n "$before_dir" ] && printf 'cutpart-before\t%s\n' \
    "$(wrapped "$state" "$before_dir/cutpart -filesize $part_k ../BENCH.BIN" "BENCH??.spt")"
  local way
  for way in $split_ways; do
    way_wanted "$way" || continue
    printf '%s\t%s\n' "$(way_label "$way")" "$(wrapped "$state" \
      "$ways $(way_options "$way") split $(way_name "$way") ../BENCH.BIN $part_bytes 16" \
      "BENCH.BIN.??")"
  done
}

report="$work/report.md"
: >"$report"
for mib in $sizes; do
  dir="$work/f$mib"
  mkdir -p "$dir/run"
  make_source_and_set "$dir" "$mib" "$part_k"
  parts=$(cd "$dir/set" && ls BENCH??.spt | sed 's|^|../set/|' | tr '\n' ' ')
  # Every way must rebuild the file exactly before it is timed.
  for way in $join_ways; do
    # shellcheck disable=SC2086
    (cd "$dir/run" && "$ways" $(way_options "$way") join "$(way_name "$way")" ../check $parts)
    cmp -s "$dir/check" "$dir/BENCH.BIN" || { echo "join $way: wrong output" >&2; exit 1; }
  done
  rm -f "$dir/check"
  for state in $states; do
    for mode in $modes; do
      echo "== $mib MiB, $mode, $state"
      list="$work/list"
      if [ "$mode" = join ]; then
        join_list "$state" "$parts" >"$list"
        clean="rm -f OUT"
      else
        split_list "$state" >"$list"
        clean="rm -f x?? BENCH??.spt BENCH.BIN.??"
      fi
      run_rounds "$dir/run" "$list" "$clean" "$state" "$work/medians"
      {
        echo "#### $mib MiB, $mode, $([ "$state" = cold ] && echo "cold (writeback counted)" ||
          echo "in the page cache")"
        echo
        table_of "$work/medians"
        echo
      } | tee -a "$report"
    done
  done
  rm -rf "$dir"
done

if [ -n "$out" ]; then
  cp "$report" "$out"
  echo "written to $out"
fi
