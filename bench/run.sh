#!/usr/bin/env bash
# Measures cutpart and sewpart against the tools a user could type instead:
#   cutpart -filesize 32767 FILE   against  split -b 33553408 FILE   (the same part size)
#   sewpart FILE01.spt             against  cat of the same parts into one file
#   sewpart -info FILE01.spt       (reads headers only)
#   cutpart -checksum FILE         against  split -b, then sha256sum of the parts and FILE, and
#                                           split -b alone
#   sewpart FILE01.spt, its set    against  sha256sum -c of the set's checksum list, and cat
#     having a checksum list                (the parts and the rebuilt file both checked)
#   peak resident memory of each program and of `true`
#   the checked join and cat with the page cache dropped before every run (--cold; needs root)
# on a generated file of 1 GiB and one of 512 MiB. The commands of a pair run alternately, one
# run each, so that a change of the machine's state falls on both; the figures are medians.
#
#   bench/run.sh                 full run (a few minutes); writes bench/results.md, whole
#   bench/run.sh --smoke         a few MiB and few runs, as a check that the bench works
# Options:
#   --sizes "MiB MiB ..."   file sizes in MiB (default "1024 512"; --smoke: "4")
#   --runs N                measured pairs per comparison (default 11; --smoke: 2)
#   --part-k K              part size in K (default 32767, the largest; --smoke: 1024)
#   --bin DIR               take cutpart and sewpart from DIR instead of building them
#   --dir DIR               where the temporary files go (default: $TMPDIR or /tmp)
#   --results FILE          where the results go (default bench/results.md; --smoke: none)
#   --warmup N              unmeasured pairs before the measured ones (default 3; see compare)
#   --cold                  also time the checked join and cat from a cold page cache (writes
#                           /proc/sys/vm/drop_caches before each run: root only)
# Needs hyperfine and GNU time (/usr/bin/time); installs them with apt-get when missing and
# allowed to.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/lib.sh"
sizes="1024 512"
runs=11
cold=0
part_k=32767
bin_dir=""
work_parent=${TMPDIR:-/tmp}
warmup=3
results="$repo/bench/results.md"
smoke=0

while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1; sizes="4"; runs=2; part_k=1024; results="" ;;
    --sizes) sizes=$2; shift ;;
    --runs) runs=$2; shift ;;
    --part-k) part_k=$2; shift ;;
    --bin) bin_dir=$(cd "$2" && pwd); shift ;;
    --dir) work_parent=$2; shift ;;
    --warmup) warmup=$2; shift ;;
    --results) results=$2; shift ;;
    --cold) cold=1 ;;
    -h | --help) sed -n '2,25p' "$0"; exit 0 ;;
    *) echo "bench/run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

# --- tools ----------------------------------------------------------------------------------

install_missing_tools() {
  local packages=()
  command -v hyperfine >/dev/null || packages+=(hyperfine)
  [ -x /usr/bin/time ] || packages+=(time)
  [ ${#packages[@]} -eq 0 ] && return
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "installing: ${packages[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      "${packages[@]}" </dev/null >/dev/null ||
      { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${packages[@]}" </dev/null >/dev/null; }
  else
    echo "bench/run.sh: please install ${packages[*]} (Debian: apt-get install ${packages[*]})" >&2
    exit 2
  fi
}

install_missing_tools
use_programs "$bin_dir"
make_work_directory "$work_parent" partset-bench

# --- measuring ------------------------------------------------------------------------------

# Runs one command once under hyperfine in directory $1, its standard output going to $2
# ("null" or a file in that directory); prints "wall cpu" in seconds (cpu = user + system).
time_once() {
  local dir=$1 output=$2 command=$3
  local csv="$work/run.csv"
  (cd "$dir" && hyperfine -N -i --runs 1 --output="$output" --export-csv "$csv" \
    --style none "$command" >/dev/null 2>&1)
  # command,mean,stddev,median,user,system,min,max; the command holds no comma.
  awk -F, 'NR == 2 { printf "%.6f %.6f\n", $2, $5 + $6 }' "$csv"
}

# Peak resident memory in KiB of a command run in directory $1 (the largest of three runs).
peak_kib() {
  local dir=$1
  shift
  local largest=0 kib
  for _ in 1 2 3; do
    kib=$(cd "$dir" && /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
      tail -n 1 "$work/rss")
    [ "$kib" -gt "$largest" ] && largest=$kib
  done
  echo "$largest"
}

# Compares two commands, run alternately in $dir, the outputs removed before each run (not
# timed) so that every run writes new files. Appends one line per measure to $table.
compare() {
  local label=$1 dir=$2 clean=$3 ours=$4 ours_out=$5 peer=$6 peer_out=$7
  local samples="$work/samples"
  : >"$samples"
  local i order
  # Runs up to 0 warm up and are not counted. On a virtual machine whose host backs memory only
  # when it is first touched (or takes freed memory back), the first runs after the files were
  # made pay for that: large writes, in page-cache folios of up to 1 MiB, most of all (dd bs=1M
  # shows it as well as the programs). A few warm-up pairs, and no rest between the runs, keep
  # it out of the figures.
  for ((i = 1 - warmup; i <= runs; i++)); do
    for order in ours peer; do
      [ $((i % 2)) -eq 1 ] && order=$([ "$order" = ours ] && echo peer || echo ours)
      (cd "$dir" && eval "$clean") && sync
      if [ "$order" = ours ]; then
        line=$(time_once "$dir" "$ours_out" "$ours")
      else
        line=$(time_once "$dir" "$peer_out" "$peer")
      fi
      [ "$i" -gt 0 ] && echo "$order $line" >>"$samples"
    done
  done
  (cd "$dir" && eval "$clean")
  local what column
  for what in cpu wall; do
    column=$([ "$what" = wall ] && echo 2 || echo 3)
    local ours_median peer_median
    ours_median=$(awk -v c="$column" '$1 == "ours" { print $c }' "$samples" | median)
    peer_median=$(awk -v c="$column" '$1 == "peer" { print $c }' "$samples" | median)
    printf '%s|%s|%s|%s\n' "$label" "$what" "$ours_median" "$peer_median" >>"$table"
  done
}

# --- the run --------------------------------------------------------------------------------

load_now() { awk '{ print $1 }' /proc/loadavg 2>/dev/null || echo unknown; }
load_at_start=$(load_now)
part_bytes=$((part_k * 1024))
table="$work/table"
memory="$work/memory"
info_times="$work/info"
: >"$table"
: >"$memory"
: >"$info_times"

for mib in $sizes; do
  echo "== $mib MiB file"
  file_dir="$work/f$mib"
  mkdir -p "$file_dir/cut" "$file_dir/join" "$file_dir/listed"
  make_source_and_set "$file_dir" "$mib" "$part_k"
  (cd "$file_dir/listed" &&
    "$cutpart" -filesize "$part_k" -checksum ../BENCH.BIN >/dev/null 2>&1 || true)
  parts=$(cd "$file_dir/set" && ls BENCH??.spt | tr '\n' ' ')
  label="$mib MiB"

  echo "   cutpart against split -b"
  compare "$label|cutpart -filesize $part_k|split -b $part_bytes" "$file_dir/cut" \
    "rm -f BENCH??.spt x??" \
    "$cutpart -filesize $part_k ../BENCH.BIN" null \
    "split -b $part_bytes ../BENCH.BIN" null
  echo "   sewpart against cat"
  compare "$label|sewpart BENCH01.spt|cat BENCH??.spt > CAT.BIN" "$file_dir/join" \
    "rm -f BENCH.BIN CAT.BIN" \
    "$sewpart ../set/BENCH01.spt" null \
    "cat $(for p in $parts; do printf '../set/%s ' "$p"; done)" ./CAT.BIN

  echo "   cutpart -checksum against split -b and sha256sum"
  compare "$label|cutpart -filesize $part_k -checksum|split -b, then sha256sum" "$file_dir/cut" \
    "rm -f BENCH??.spt BENCH.sha256 x?? LIST" \
    "$cutpart -filesize $part_k -checksum ../BENCH.BIN" null \
    "sh -c 'split -b $part_bytes ../BENCH.BIN && sha256sum x?? ../BENCH.BIN >LIST'" null
  echo "   cutpart -checksum against split -b alone"
  compare "$label|cutpart -filesize $part_k -checksum|split -b $part_bytes" "$file_dir/cut" \
    "rm -f BENCH??.spt BENCH.sha256 x??" \
    "$cutpart -filesize $part_k -checksum ../BENCH.BIN" null \
    "split -b $part_bytes ../BENCH.BIN" null
  echo "   sewpart of a set with its checksum list against sha256sum -c, and against cat"
  compare "$label|sewpart BENCH01.spt, checked|sha256sum -c BENCH.sha256" "$file_dir/join" \
    "rm -f BENCH.BIN" \
    "$sewpart ../listed/BENCH01.spt" null \
    "sh -c 'cd ../listed && sha256sum -c --ignore-missing BENCH.sha256'" null
  compare "$label|sewpart BENCH01.spt, checked|cat BENCH??.spt > CAT.BIN" "$file_dir/join" \
    "rm -f BENCH.BIN CAT.BIN" \
    "$sewpart ../listed/BENCH01.spt" null \
    "cat $(for p in $parts; do printf '../listed/%s ' "$p"; done)" ./CAT.BIN

  if [ "$cold" -eq 1 ]; then
    echo "   sewpart of a set with its checksum list against cat, page cache dropped"
    compare "$label, cold cache|sewpart BENCH01.spt, checked|cat BENCH??.spt > CAT.BIN" \
      "$file_dir/join" "rm -f BENCH.BIN CAT.BIN; sync; echo 3 >/proc/sys/vm/drop_caches" \
      "$sewpart ../listed/BENCH01.spt" null \
      "cat $(for p in $parts; do printf '../listed/%s ' "$p"; done)" ./CAT.BIN
  fi

  echo "   sewpart -info"
  (cd "$file_dir/join" && hyperfine -N --warmup 3 --runs $((runs * 3)) \
    --export-csv "$work/info.csv" --style none \
    "$sewpart -info ../set/BENCH01.spt" "true" >/dev/null 2>&1)
  awk -F, -v l="$label" 'NR == 2 { i = $4 } NR == 3 { t = $4 } END { print l "|" i "|" t }' \
    "$work/info.csv" >>"$info_times"

  echo "   peak memory"
  cut_rss=$(peak_kib "$file_dir/cut" "$cutpart" -filesize "$part_k" ../BENCH.BIN)
  split_rss=$(peak_kib "$file_dir/cut" split -b "$part_bytes" ../BENCH.BIN)
  (cd "$file_dir/cut" && rm -f BENCH??.spt x??)
  cut_listed_rss=$(peak_kib "$file_dir/cut" "$cutpart" -filesize "$part_k" -checksum ../BENCH.BIN)
  (cd "$file_dir/cut" && rm -f BENCH??.spt BENCH.sha256)
  join_rss=$(peak_kib "$file_dir/join" "$sewpart" ../set/BENCH01.spt)
  join_listed_rss=$(peak_kib "$file_dir/join" "$sewpart" ../listed/BENCH01.spt)
  info_rss=$(peak_kib "$file_dir/join" "$sewpart" -info ../set/BENCH01.spt)
  true_rss=$(peak_kib "$file_dir/join" true)
  echo "$label|$cut_rss|$cut_listed_rss|$split_rss|$join_rss|$join_listed_rss|$info_rss|$true_rss" \
    >>"$memory"
  rm -rf "$file_dir"
done

# --- the report -----------------------------------------------------------------------------

# The wall ratio (ours / peer) of the comparison of this label and our command whose peer's
# command begins with these words.
wall_ratio() {
  awk -F'|' -v l="$1" -v o="$2" -v p="$3" '$1 == l && $2 == o && index($3, p) == 1 &&
    $4 == "wall" { if ($6 > 0) printf "%.2f", $5 / $6; found = 1 } END { if (!found) print "-" }' \
    "$table"
}

# The targets of the checksum list against the measured wall ratios, file by file.
targets() {
  echo "Targets (wall, ours/peer):"
  echo
  echo "| file | comparison | target | measured |"
  echo "|---|---|---:|---:|"
  local mib label
  for mib in $sizes; do
    label="$mib MiB"
    echo "| $label | checked join / sha256sum -c | 0.30 |" \
      "$(wall_ratio "$label" "sewpart BENCH01.spt, checked" "sha256sum -c") |"
    echo "| $label | checked join / cat | 1.60 |" \
      "$(wall_ratio "$label" "sewpart BENCH01.spt, checked" "cat") |"
    echo "| $label | cutpart -checksum / split -b | 1.30 |" \
      "$(wall_ratio "$label" "cutpart -filesize $part_k -checksum" "split -b $part_bytes") |"
    echo "| $label | cutpart -checksum / (split -b, then sha256sum) | 0.50 |" \
      "$(wall_ratio "$label" "cutpart -filesize $part_k -checksum" "split -b, then") |"
    echo "| $label | join without a list / cat | 0.95 |" \
      "$(wall_ratio "$label" "sewpart BENCH01.spt" "cat") |"
    echo "| $label | split without a list / split -b | 0.85 |" \
      "$(wall_ratio "$label" "cutpart -filesize $part_k" "split -b $part_bytes") |"
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
ms() { awk -v s="$1" 'BEGIN { printf "%.1f ms", s * 1000 }'; }
mib_of() { awk -v k="$1" 'BEGIN { printf "%.2f MiB", k / 1024 }'; }

machine() {
  local cpu memory_kib
  cpu=$(awk -F': *' '/^model name/ { print $2; exit }' /proc/cpuinfo 2>/dev/null || true)
  memory_kib=$(awk '/^MemTotal/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
  echo "${cpu:-unknown CPU}, $(nproc) cores, $(mib_of "$memory_kib" | sed 's/ MiB//' |
    awk '{ printf "%.0f", $1 / 1024 }') GiB memory"
}

report() {
  echo "# Benchmark results"
  echo
  echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "- Machine: $(machine)"
  echo "- System: $(uname -srmo)"
  echo "- Filesystem of the files: $(df -T "$work_parent" | awk 'NR == 2 { print $2 }')" \
    "($work_parent)"
  echo "- Load average (1 min) at the start and at the end: $load_at_start, $(load_now)" \
    "(other work on the machine makes the figures noisier)"
  echo "- Peers: $(split --version | head -n 1), $(cat --version | head -n 1), hyperfine" \
    "$(hyperfine --version | awk '{ print $2 }')"
  echo "- Method: each pair of commands ran alternately, one run each, $runs measured pairs" \
    "after $warmup warm-up pairs, outputs removed before every run; the source and the parts" \
    "were in the page cache (rows marked cold cache: the page cache was dropped before every" \
    "run). Medians; ratio = ours / peer (below 1.00: ours is faster). A checked join checks" \
    "every part and the rebuilt file against the list."
  echo
  echo "| file | ours | peer | measure | ours | peer | ours/peer |"
  echo "|---|---|---|---|---:|---:|---:|"
  local label ours_name peer_name what ours peer
  while IFS='|' read -r label ours_name peer_name what ours peer; do
    local shown=$([ "$what" = cpu ] && echo "CPU (user+sys)" || echo "wall")
    echo "| $label | \`$ours_name\` | \`$peer_name\` | $shown | $(ms "$ours") | $(ms "$peer")" \
      "| $(ratio "$ours" "$peer") |"
  done <"$table"
  echo
  echo "| file | \`sewpart -info\` (median wall) | \`true\` (median wall) |"
  echo "|---|---:|---:|"
  local info true_time
  while IFS='|' read -r label info true_time; do
    echo "| $label | $(ms "$info") | $(ms "$true_time") |"
  done <"$info_times"
  echo
  echo "Peak resident memory (largest of 3 runs; \`true\` for the cost of any process; at" \
    "most 4 MiB above \`true\` is the target):"
  echo
  echo "| file | cutpart | cutpart -checksum | split | sewpart | sewpart, checked" \
    "| sewpart -info | true | largest of ours above true |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  local cut cut_listed split join join_listed info_rss true_rss
  while IFS='|' read -r label cut cut_listed split join join_listed info_rss true_rss; do
    local largest=$cut
    for v in $cut_listed $join $join_listed $info_rss; do [ "$v" -gt "$largest" ] && largest=$v; done
    echo "| $label | $(mib_of "$cut") | $(mib_of "$cut_listed") | $(mib_of "$split")" \
      "| $(mib_of "$join") | $(mib_of "$join_listed") | $(mib_of "$info_rss")" \
      "| $(mib_of "$true_rss") | $(mib_of $((largest - true_rss))) |"
  done <"$memory"
  echo
  targets
  echo
  echo "The study of the ways of moving a part's data, which chose the programs' copy, is"
  echo "\`bench/copy_ways.md\`."
}

report >"$work/results.md"
echo
cat "$work/results.md"
if [ -n "$results" ]; then
  cp "$work/results.md" "$results"
  echo
  echo "written to $results"
fi
[ "$smoke" -eq 1 ] && echo "smoke run done"
exit 0
