#!/usr/bin/env bash
# Measures recovery files against the checksum list alone and against Debian's par2:
#   cutpart -recovery 1 and -recovery 4   against  cutpart -checksum   (a file of --big MiB)
#   cutpart -recovery 1 of an 8-part set  against  par2 create -r13 -t2 (its default blocks)
#                                          and      par2 create -b8 -c1 -t2 (a block per part)
#   sewpart -info -repair, one part lost  against  par2 repair of the file, 1/8 of it zeroed
#   sewpart rebuilding one lost part      against  sewpart of the whole set (checked join)
#   peak resident memory of each
# Every pair runs alternately, one run each (page cache warm), and the figures are medians of
# wall time.
#
#   bench/recovery.sh                full run; appends its tables to bench/results.md
#   bench/recovery.sh --smoke        small files and two runs, as a check that it works
# Options: --big MiB (default 1024), --set MiB (default 255), --runs N (default 7),
#          --bin DIR (cutpart and sewpart from DIR), --dir DIR (scratch), --results FILE
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/lib.sh"
big=1024
set_mib=255
runs=7
big_part_k=32767
bin_dir=""
work_parent=${TMPDIR:-/tmp}
results="$repo/bench/results.md"

while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) big=16; set_mib=8; runs=2; big_part_k=1024; results="" ;;
    --big) big=$2; shift ;;
    --set) set_mib=$2; shift ;;
    --runs) runs=$2; shift ;;
    --bin) bin_dir=$(cd "$2" && pwd); shift ;;
    --dir) work_parent=$2; shift ;;
    --results) results=$2; shift ;;
    -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
    *) echo "bench/recovery.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
command -v par2 >/dev/null || { echo "bench/recovery.sh: needs par2 (apt-get install par2)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "bench/recovery.sh: needs GNU time (apt-get install time)" >&2; exit 2; }

use_programs "$bin_dir"
make_work_directory "$work_parent" partset-recovery

# Wall seconds of one run of the command in "$@" (in the current directory).
wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

# Peak resident memory in KiB of one run of "$@".
peak_kib() {
  { /usr/bin/time -f %M "$@" 2>&1 >/dev/null || true; } | tail -1
}

# Runs a pair alternately $runs times: `prepare_a; a` then `prepare_b; b`, each command a
# function; prints "median_a median_b".
pair() {
  local a=$1 b=$2 i ta=() tb=()
  for ((i = 0; i < runs; i++)); do
    ta+=("$($a)")
    tb+=("$($b)")
  done
  echo "$(printf '%s\n' "${ta[@]}" | median) $(printf '%s\n' "${tb[@]}" | median)"
}

ratio() { echo "scale=3; $1 / $2" | bc; }

report=$(mktemp)
say() { echo "$*" | tee -a "$report"; }

# --- the splitter on a big file ----------------------------------------------------------------
mkdir -p "$work/big"
head -c $((big * 1048576)) /dev/urandom >"$work/big/BENCH.BIN"
cd "$work/big"
clean_big() { rm -f BENCH0*.spt BENCH.sha256 BENCH.rec*; }
cut_checksum() { clean_big; wall "$cutpart" -filesize "$big_part_k" -checksum BENCH.BIN; }
cut_recovery_1() { clean_big; wall "$cutpart" -filesize "$big_part_k" -recovery 1 BENCH.BIN; }
cut_recovery_4() { clean_big; wall "$cutpart" -filesize "$big_part_k" -recovery 4 BENCH.BIN; }
read -r c1 r1 < <(pair cut_checksum cut_recovery_1)
read -r c4 r4 < <(pair cut_checksum cut_recovery_4)
clean_big
mem_checksum=$(peak_kib "$cutpart" -filesize "$big_part_k" -checksum BENCH.BIN)
clean_big
mem_r4=$(peak_kib "$cutpart" -filesize "$big_part_k" -recovery 4 BENCH.BIN)
mem_true=$(peak_kib true)
say ""
say "### Recovery files: the splitter on $big MiB (part size $big_part_k K, $runs alternating pairs, medians)"
say ""
say "| command | wall s | against -checksum (same pairs) | peak memory KiB |"
say "|---|---|---|---|"
say "| cutpart -checksum | $c1 / $c4 | 1 | $mem_checksum |"
say "| cutpart -recovery 1 | $r1 | $(ratio "$r1" "$c1") | |"
say "| cutpart -recovery 4 | $r4 | $(ratio "$r4" "$c4") | $mem_r4 |"
say "| true | | | $mem_true |"
cd "$work"
rm -rf "$work/big"

# --- an 8-part set against par2 --------------------------------------------------------------
mkdir -p "$work/set"
cd "$work/set"
head -c $((set_mib * 1048576)) /dev/urandom >BENCH.BIN
part_bytes=$(((set_mib * 1048576 + 7) / 8))
part_k=$(((part_bytes + 1023) / 1024 + 1))
clean_set() { rm -f BENCH0*.spt BENCH.sha256 BENCH.rec* BENCH.BIN*.par2; }
ours_create() { clean_set; wall "$cutpart" -filesize "$part_k" -recovery 1 BENCH.BIN; }
par2_create() { clean_set; wall par2 create -q -q -r13 -t2 BENCH.BIN; }
par2_create_coarse() { clean_set; wall par2 create -q -q -b8 -c1 -t2 BENCH.BIN; }
read -r oc pc < <(pair ours_create par2_create)
read -r oc2 pcc < <(pair ours_create par2_create_coarse)

# Repair: one part lost (ours), the same eighth of the file zeroed (par2's).
cp BENCH.BIN original.bin
clean_set
"$cutpart" -filesize "$part_k" -recovery 1 BENCH.BIN >/dev/null 2>&1 || true
mkdir -p keep && cp BENCH0*.spt keep/
parts=$(ls keep | wc -l)
par2 create -q -q -r13 -t2 -a fine BENCH.BIN >/dev/null
par2 create -q -q -b8 -c1 -t2 -a coarse BENCH.BIN >/dev/null
lose_part() { cp keep/BENCH03.spt . ; rm -f BENCH03.spt; }
zero_eighth() {
  cp original.bin BENCH.BIN
  dd if=/dev/zero of=BENCH.BIN bs=1M seek=$((set_mib / 4)) count=$((set_mib / 8)) conv=notrunc status=none
}
ours_repair() { lose_part; wall "$sewpart" -info -repair BENCH01.spt; }
par2_repair() { zero_eighth; wall par2 repair -q -q -t2 fine.par2; rm -f BENCH.BIN.1; }
par2_repair_coarse() { zero_eighth; wall par2 repair -q -q -t2 coarse.par2; rm -f BENCH.BIN.1; }
read -r orp prp < <(pair ours_repair par2_repair)
read -r orp2 prc < <(pair ours_repair par2_repair_coarse)
mem_repair=$(lose_part; peak_kib "$sewpart" -info -repair BENCH01.spt)
cp original.bin BENCH.BIN

# A join that rebuilds one part against the checked join of the whole set.
mkdir -p out
join_whole() { cp keep/BENCH03.spt .; (cd out && rm -f BENCH.BIN && wall "$sewpart" ../BENCH01.spt); }
join_rebuilding() { rm -f BENCH03.spt; (cd out && rm -f BENCH.BIN && wall "$sewpart" ../BENCH01.spt); }
read -r jw jr < <(pair join_whole join_rebuilding)
cp keep/BENCH03.spt .
mem_join=$(cd out && rm -f BENCH.BIN && peak_kib "$sewpart" ../BENCH01.spt)

say ""
say "### Recovery files against par2 ($set_mib MiB in $parts parts, one recovery file: 12.5 %; $runs alternating pairs, medians)"
say ""
say "| task | ours s | par2 s | par2 / ours |"
say "|---|---|---|---|"
say "| create (par2 -r13 -t2, its default blocks) | $oc | $pc | $(ratio "$pc" "$oc") |"
say "| create (par2 -b8 -c1 -t2, a block per part) | $oc2 | $pcc | $(ratio "$pcc" "$oc2") |"
say "| repair one lost part (ours: sewpart -info -repair; par2: an eighth zeroed, default blocks) | $orp | $prp | $(ratio "$prp" "$orp") |"
say "| repair, par2 with a block per part | $orp2 | $prc | $(ratio "$prc" "$orp2") |"
say ""
say "| join | wall s | against the checked join | peak memory KiB |"
say "|---|---|---|---|"
say "| sewpart, whole set with its list | $jw | 1 | $mem_join |"
say "| sewpart, one part lost and rebuilt | $jr | $(ratio "$jr" "$jw") | |"
say "| sewpart -info -repair, one part lost | | | $mem_repair |"

if [ -n "$results" ]; then
  { echo ""; echo "## Recovery files ($(date -u +%Y-%m-%d), $(nproc) processors, bench/recovery.sh)"; cat "$report"; } >>"$results"
  echo "appended to $results"
fi
rm -f "$report"
