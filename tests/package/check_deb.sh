#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary root with `dpkg -x` and checks what a
# user gets: the control fields, exactly the two programs and the two manual pages, programs
# that run (the usage screen, and a file cut and joined back), and pages equal to man/*.1.
#
#   bash tests/package/check_deb.sh [build-dir]     (default: build-package)
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build_dir=${1:-build-package}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

cmake -S . -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target cutpart sewpart
rm -f "$build_dir"/package/cutpart_*.deb
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$build_dir/package"
debs=("$build_dir"/package/cutpart_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: expected one cutpart_*.deb in $build_dir/package, found: ${debs[*]}" >&2
  exit 1
fi
deb=$(realpath "${debs[0]}")
echo "checking $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root

# Control fields.
check_field() {
  local field=$1 pattern=$2 value
  value=$(dpkg-deb -f "$deb" "$field")
  if [[ $value =~ $pattern ]]; then pass "$field: $value"; else fail "$field is '$value'"; fi
}
check_field Package '^cutpart$'
check_field Version '^[0-9]+\.[0-9]+\.[0-9]+-[0-9]+$'
check_field Section '^utils$'
check_field Priority '^optional$'
check_field Maintainer '^cutpart developers'
check_field Architecture "^$(dpkg --print-architecture)$"
check_field Depends 'libc6'
check_field Description '^cut a file into numbered parts'

# Exactly the programs and the pages, nothing else.
dpkg -x "$deb" "$root"
expected_files=$'./usr/bin/cutpart\n./usr/bin/sewpart\n./usr/share/man/man1/cutpart.1.gz\n./usr/share/man/man1/sewpart.1.gz'
actual_files=$(cd "$root" && find . -type f -o -type l | sort)
if [ "$actual_files" = "$expected_files" ]; then
  pass "the package holds the two programs and the two pages"
else
  fail "the package holds:"$'\n'"$actual_files"$'\n'"expected:"$'\n'"$expected_files"
fi

# The pages are man/*.1, compressed.
for page in cutpart sewpart; do
  packaged=$root/usr/share/man/man1/$page.1.gz
  if [ -f "$packaged" ] && gzip -dc "$packaged" | cmp -s - "$source_dir/man/$page.1"; then
    pass "$page.1.gz is man/$page.1"
  else
    fail "$packaged is missing or differs from man/$page.1"
  fi
done

# Both programs run: without arguments each prints its usage screen on standard error and ends
# with status 1.
usage_screen() {
  local program=$1
  printf '\n\nUsage : %s [options] <filename>\n\nOptions (can be abbreviated) :\n' "$program"
  case $program in
  */cutpart)
    printf '    -filesize     [filesize in K]          default = 1420\n'
    printf '    -path         [new path]\n'
    printf '    -interactive\n'
    ;;
  */sewpart)
    printf '    -filename     [new filename]\n'
    printf '    -interactive\n'
    printf '    -info\n'
    ;;
  esac
}
for name in cutpart sewpart; do
  program=$root/usr/bin/$name
  status=0
  "$program" >"$work/out" 2>"$work/err" || status=$?
  if [ "$status" -eq 1 ] && [ ! -s "$work/out" ] && cmp -s "$work/err" <(usage_screen "$program"); then
    pass "$name without arguments prints its usage screen and ends with status 1"
  else
    fail "$name without arguments: status $status, standard output $(wc -c <"$work/out") bytes," \
      "standard error:"$'\n'"$(cat "$work/err")"
  fi
done

# A file that needs three parts at the default size is cut and joined back unchanged.
mkdir "$work/cut" "$work/join"
head -c 30000 /dev/urandom >"$work/cut/LETTER.DOC"
status=0
(cd "$work/cut" && "$root/usr/bin/cutpart" LETTER.DOC >/dev/null 2>&1) || status=$?
parts=$(cd "$work/cut" && ls LETTER??.spt 2>/dev/null | tr '\n' ' ')
if [ "$status" -eq 1 ] && [ "$parts" = "LETTER01.spt LETTER02.spt LETTER03.spt " ]; then
  pass "cutpart cut LETTER.DOC into $parts"
else
  fail "cutpart LETTER.DOC: status $status, parts: $parts"
fi
status=0
(cd "$work/join" && "$root/usr/bin/sewpart" ../cut/LETTER01.spt >/dev/null 2>&1) || status=$?
if [ "$status" -eq 0 ] && cmp -s "$work/cut/LETTER.DOC" "$work/join/LETTER.DOC"; then
  pass "sewpart joined the parts back into LETTER.DOC"
else
  fail "sewpart ../cut/LETTER01.spt: status $status, or the rebuilt file differs"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed for $deb" >&2
  exit 1
fi
echo "all checks passed for $deb"
