#!/usr/bin/env bash
# Measures the largest set a split writes, 32767 parts of 1 K cut from a 32909157-byte file:
#   sewpart -info of the set        (32767 headers read, one part open at a time)
#   sewpart of the set              (each part checked, closed, opened again for its copy)
#   sewpart of the set with its checksum list (cutpart -checksum)
#   cat of the same parts           (the time of the bytes alone, for comparison)
# each run alternately with the others, the figures medians; and the peak resident memory of
# each program against that of `true`.
#
#   bench/large_set.sh                  writes the figures into bench/results.md, whole section
# Options:
#   --runs N        measured runs of each command (default 7)
#   --bin DIR       take cutpart and sewpart from DIR instead of building them
#   --dir DIR       where the temporary files go (default: $TMPDIR or /tmp)
#   --results FILE  where the results go (default bench/results.md; "-": standard output only)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/lib.sh"
runs=7
bin_dir=""
work_parent=${TMPDIR:-/tmp}
results="$repo/bench/results.md"

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --bin) bin_dir=$(cd "$2" && pwd); shift ;;
    --dir) work_parent=$2; shift ;;
    --results) results=$2; shift ;;
    -h | --help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "bench/large_set.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

use_programs "$bin_dir"
make_work_directory "$work_parent" partset-large-bench
cd "$work"

# REPORT.TXT at -filesize 1 fills 32767 parts exactly (part 01 holds 999 bytes, parts 2 to 99
# 1007, 100 to 999 1006, 1000 to 9999 1005, the rest 1004).
size=$((999 + 98 * 1007 + 900 * 1006 + 9000 * 1005 + 22768 * 1004))
head -c "$size" /dev/urandom >REPORT.TXT
mkdir plain listed
(cd plain && "$cutpart" -filesize 1 ../REPORT.TXT >/dev/null 2>&1 || true)
(cd listed && "$cutpart" -checksum -filesize 1 ../REPORT.TXT >/dev/null 2>&1 || true)
[ -f plain/REPORT32767.spt ] && [ ! -f plain/REPORT32768.spt ] && [ -f listed/REPORT.sha256 ] ||
  { echo "the set is not 32767 parts" >&2; exit 1; }
sync

# Seconds of one run of "$@", wall clock.
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# Peak resident memory, KiB, of one run of "$@".
peak_kib_of() {
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/peak"
}

info() { (cd plain && "$sewpart" -info REPORT01.spt); }
join_plain() { (cd plain && rm -f OUT && "$sewpart" -filename OUT REPORT01.spt); }
join_listed() { (cd listed && rm -f OUT && "$sewpart" -filename OUT REPORT01.spt); }
cat_parts() {
  # The parts in their order (a glob would sort REPORT100 before REPORT11); the headers go with
  # them, which changes nothing in the time.
  (cd plain && ls -v REPORT*.spt | xargs cat >OUT)
}

declare -A times
for ((run = 1; run <= runs; run++)); do
  for command in info join_plain join_listed cat_parts; do
    times[$command]+="$(seconds_of "$command") "
  done
done
median_of() { tr ' ' '\n' <<<"${times[$1]}" | grep . | median; }

true_kib=$(peak_kib_of true)
info_kib=$(peak_kib_of "$sewpart" -info plain/REPORT01.spt)
(cd plain && rm -f OUT)
join_kib=$(cd plain && peak_kib_of "$sewpart" -filename OUT REPORT01.spt)
listed_kib=$(cd listed && rm -f OUT && peak_kib_of "$sewpart" -filename OUT REPORT01.spt)
cmp -s plain/OUT REPORT.TXT || { echo "the plain join differs from the source" >&2; exit 1; }
cmp -s listed/OUT REPORT.TXT || { echo "the checked join differs from the source" >&2; exit 1; }

section=$(cat <<REPORT
## The largest set: 32767 parts

\`bench/large_set.sh\`, $(date -u +%Y-%m-%d), $(nproc) processors, ${runs} runs of each command
in turn, medians; a ${size}-byte file cut at \`-filesize 1\` into 32767 parts of 1024 bytes
(\`cutpart -checksum\` for the set with a list), in the page cache.

| run | median wall time (s) | peak memory (KiB) | above \`true\` (KiB) |
|---|---|---|---|
| \`sewpart -info REPORT01.spt\` | $(median_of info) | ${info_kib} | $((info_kib - true_kib)) |
| \`sewpart REPORT01.spt\` | $(median_of join_plain) | ${join_kib} | $((join_kib - true_kib)) |
| \`sewpart REPORT01.spt\` with its checksum list | $(median_of join_listed) | ${listed_kib} | $((listed_kib - true_kib)) |
| \`cat\` of the 32767 parts (\`ls -v\` order) | $(median_of cat_parts) | | |
| \`true\` | | ${true_kib} | |
REPORT
)

echo "$section"
if [ "$results" != "-" ]; then
  # The section replaces an earlier one of the same title, or ends the file (a new one).
  touch "$results"
  awk -v title="## The largest set: 32767 parts" '
    $0 == title { skip = 1; next }
    skip && /^## / { skip = 0 }
    !skip { print }' "$results" >"$work/results.md"
  printf '\n%s\n' "$section" >>"$work/results.md"
  cat -s "$work/results.md" >"$results"
fi
