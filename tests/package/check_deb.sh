#!/usr/bin/env bash
# Builds the Debian package the way the distribution does and checks it as a packager and a user
# would:
#   1. copies the source tree (the files a commit of it would hold) to a scratch directory and
#      runs `dpkg-buildpackage -us -uc -b` there with DEB_BUILD_OPTIONS=nocheck: debhelper builds
#      with CMake and the distribution's hardening flags and makes the package and its debug
#      symbols package. The test suite is not run there: the same sources pass it in the
#      other stages of .ci/run, and step 4 runs the programs the package installs;
#   2. runs `lintian --pedantic -I` on the result and fails on any error or warning;
#   3. checks the control fields, the files, the debug symbols and the hardening of the programs;
#   4. unpacks the package into a scratch root (`dpkg -x`) and runs what it installed: the usage
#      screen, --help and --version, a split and a join, both manual pages through `man -l`, and
#      both bash completions.
#
# Needs the build dependencies of debian/control, plus dpkg-dev, debhelper, lintian, devscripts
# (hardening-check), man-db and binutils (readelf). The scratch directory is removed afterwards,
# unless a check failed: then its path is printed.
#
#   bash tests/package/check_deb.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
started=$SECONDS

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
step() { printf '\n--- %s (at %ds)\n' "$*" "$((SECONDS - started))"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cutpart-package-XXXXXX")
finish() {
  if [ "$failures" -eq 0 ]; then
    rm -rf "$work"
  else
    echo "the build and the unpacked package stay in $work" >&2
  fi
}
trap finish EXIT

# The tracked files and the new ones not ignored, as they are in the working tree.
copy_source() {
  local destination=$1
  mkdir -p "$destination"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do
        if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
      done |
      tar -C "$source_dir" --null -T - -cf - | tar -C "$destination" -xf -
  else
    tar -C "$source_dir" --exclude='./build*' --exclude='./obj-*' -cf - . |
      tar -C "$destination" -xf -
  fi
}

# --- 1. Build ------------------------------------------------------------------------------------

step "dpkg-buildpackage -us -uc -b"
copy_source "$work/source"
built_from=$work/source
build_log=$work/build.log
build_started=$SECONDS
if ! (cd "$work/source" &&
  DEB_BUILD_OPTIONS="nocheck parallel=${PARTSET_PACKAGE_JOBS:-2}" dpkg-buildpackage -us -uc -b \
    >"$build_log" 2>&1); then
  tail -n 60 "$build_log" >&2
  fail "dpkg-buildpackage failed; the whole log is $build_log"
  exit 1
fi
echo "built in $((SECONDS - build_started)) s"

version=$(cd "$work/source" && dpkg-parsechangelog -S Version)
upstream_version=${version%-*}
architecture=$(dpkg --print-architecture)
deb=$work/cutpart_${version}_${architecture}.deb
dbgsym=$work/cutpart-dbgsym_${version}_${architecture}.deb
changes=$work/cutpart_${version}_${architecture}.changes
for made in "$deb" "$dbgsym" "$changes"; do
  if [ -f "$made" ]; then pass "made $(basename "$made")"; else fail "no $(basename "$made")"; fi
done
[ "$failures" -eq 0 ] || exit 1

# --- 2. lintian ----------------------------------------------------------------------------------

step "lintian --pedantic -I"
lintian_output=$(lintian --pedantic -I "$changes" 2>&1) || true
echo "${lintian_output:-(no output)}"
if grep -qE '^[EW]: ' <<<"$lintian_output"; then
  fail "lintian reports errors or warnings"
else
  pass "lintian reports no error and no warning"
fi

# --- 3. What the package holds -------------------------------------------------------------------

step "control fields, files, debug symbols, hardening"
check_field() {
  local field=$1 pattern=$2 value
  value=$(dpkg-deb -f "$deb" "$field")
  if [[ $value =~ $pattern ]]; then pass "$field: $value"; else fail "$field is '$value'"; fi
}
check_field Package '^cutpart$'
check_field Version "^${version//./\\.}$"
check_field Section '^utils$'
check_field Priority '^optional$'
check_field Maintainer '^The cutpart developers <[^@ ]+@[^@ ]+>$'
check_field Architecture "^${architecture}$"
check_field Depends 'libc6 .*libstdc\+\+6'
check_field Description '^cut a file into numbered parts'

root=$work/root
dpkg -x "$deb" "$root"
# The browser page: its HTML, its style sheet and the one script the build makes of its scripts
# and the module.
page_files() {
  printf '%s\n' index.html page.css partset.js | sed "s|^|$1/|"
}
expected_files='./usr/bin/cutpart
./usr/bin/sewpart
./usr/share/bash-completion/completions/cutpart
./usr/share/bash-completion/completions/sewpart
'"$(page_files ./usr/share/cutpart/page)"'
./usr/share/doc/cutpart/changelog.Debian.gz
./usr/share/doc/cutpart/copyright
./usr/share/lintian/overrides/cutpart
./usr/share/man/man1/cutpart.1.gz
./usr/share/man/man1/sewpart.1.gz'
actual_files=$(cd "$root" && find . -type f -o -type l | LC_ALL=C sort)
if [ "$actual_files" = "$expected_files" ]; then
  pass "the package holds the programs, pages, completions, copyright and changelog"
else
  fail "the package holds:"$'\n'"$actual_files"$'\n'"expected:"$'\n'"$expected_files"
fi

for page in cutpart sewpart; do
  if gzip -dc "$root/usr/share/man/man1/$page.1.gz" | cmp -s - "$built_from/man/$page.1"; then
    pass "$page.1.gz is man/$page.1"
  else
    fail "$page.1.gz differs from man/$page.1"
  fi
done
for program in cutpart sewpart; do
  if cmp -s "$root/usr/share/bash-completion/completions/$program" \
    "$built_from/completion/$program.bash"; then
    pass "the completion for $program is completion/$program.bash"
  else
    fail "usr/share/bash-completion/completions/$program differs from completion/$program.bash"
  fi
done
if cmp -s "$root/usr/share/doc/cutpart/copyright" "$built_from/debian/copyright" &&
  grep -q 'Copyright (c) 2026 The cutpart developers' "$built_from/LICENSE" &&
  grep -q '^License: Expat$' "$root/usr/share/doc/cutpart/copyright"; then
  pass "copyright: the MIT (Expat) licence of LICENSE"
else
  fail "usr/share/doc/cutpart/copyright is not debian/copyright with the Expat licence"
fi

# Stripped programs whose debug symbols are in the -dbgsym package, found by build id.
dpkg -x "$dbgsym" "$work/dbgsym"
for program in cutpart sewpart; do
  binary=$root/usr/bin/$program
  build_id=$(readelf -n "$binary" | sed -n 's/^ *Build ID: *//p')
  debug_file=$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
  if [ -n "$build_id" ] && [ -f "$debug_file" ] && ! readelf -S "$binary" | grep -q '\.debug_info'; then
    pass "$program is stripped; its symbols are in cutpart-dbgsym (build id $build_id)"
  else
    fail "$program: no stripped binary with its debug file in cutpart-dbgsym (build id '$build_id')"
  fi
done

# The hardening lintian looks for, and the C++ runtime and libcrypto as shared libraries.
for program in cutpart sewpart; do
  binary=$root/usr/bin/$program
  if report=$(hardening-check --nocfprotection "$binary" 2>&1); then
    pass "$program: PIE, stack protector, fortified functions, RELRO, immediate binding"
  else
    fail "$program lacks hardening:"$'\n'"$report"
  fi
  if readelf -d "$binary" | grep -q 'Shared library: \[libstdc++\.so\.6\]'; then
    pass "$program uses the shared C++ runtime"
  else
    fail "$program does not link libstdc++.so.6 (the runtime is linked in)"
  fi
  if readelf -d "$binary" | grep -q 'Shared library: \[libcrypto\.so\.3\]'; then
    pass "$program uses the shared libcrypto"
  else
    fail "$program does not link libcrypto.so.3 (a copy of it is linked in)"
  fi
done

# --- 4. The installed programs, pages and completions --------------------------------------------

step "running what the package installed"
cutpart=$root/usr/bin/cutpart
sewpart=$root/usr/bin/sewpart

usage_screen() {
  local program=$1
  printf '\n\nUsage : %s [options] <filename>\n\nOptions (can be abbreviated) :\n' "$program"
  case $program in
  */cutpart)
    printf '    -filesize     [filesize in K]          default = 1420\n'
    printf '    -path         [new path]\n'
    printf '    -interactive\n'
    printf '    -checksum\n'
    printf '    -recovery     [number of recovery files, 1 to 99]\n'
    ;;
  */sewpart)
    printf '    -filename     [new filename]\n'
    printf '    -interactive\n'
    printf '    -info\n'
    printf '    -repair\n'
    ;;
  esac
}

# Runs a program and compares its status and both streams with what is expected.
#   expect_run DESCRIPTION STATUS STDOUT-FILE STDERR-FILE PROGRAM [ARGUMENT...]
expect_run() {
  local description=$1 status=$2 out=$3 err=$4 actual=0
  shift 4
  "$@" >"$work/out" 2>"$work/err" </dev/null || actual=$?
  if [ "$actual" -eq "$status" ] && cmp -s "$work/out" "$out" && cmp -s "$work/err" "$err"; then
    pass "$description"
  else
    fail "$description: status $actual, standard output:"$'\n'"$(cat "$work/out")"$'\n'"standard error:"$'\n'"$(cat "$work/err")"
  fi
}

: >"$work/empty"
for program in "$cutpart" "$sewpart"; do
  name=$(basename "$program")
  usage_screen "$program" >"$work/usage"
  printf '%s %s\n' "$name" "$upstream_version" >"$work/version"
  expect_run "$name without arguments: the usage screen on standard error, status 1" \
    1 "$work/empty" "$work/usage" "$program"
  expect_run "$name --help: the usage screen on standard output, status 0" \
    0 "$work/usage" "$work/empty" "$program" --help
  expect_run "$name -?: the usage screen on standard output, status 0" \
    0 "$work/usage" "$work/empty" "$program" '-?'
  expect_run "$name --version: '$name $upstream_version', status 0" \
    0 "$work/version" "$work/empty" "$program" --version
done

# A file that needs three parts at the default size is cut and joined back unchanged.
mkdir "$work/cut" "$work/join"
head -c 30000 /dev/urandom >"$work/cut/LETTER.DOC"
status=0
(cd "$work/cut" && "$cutpart" LETTER.DOC >/dev/null 2>&1) || status=$?
parts=$(cd "$work/cut" && echo LETTER??.spt)
if [ "$status" -eq 1 ] && [ "$parts" = "LETTER01.spt LETTER02.spt LETTER03.spt" ]; then
  pass "cutpart cut LETTER.DOC into $parts"
else
  fail "cutpart LETTER.DOC: status $status, parts: $parts"
fi
status=0
(cd "$work/join" && "$sewpart" ../cut/LETTER01.spt >/dev/null 2>&1) || status=$?
if [ "$status" -eq 0 ] && cmp -s "$work/cut/LETTER.DOC" "$work/join/LETTER.DOC"; then
  pass "sewpart joined the parts back into LETTER.DOC"
else
  fail "sewpart ../cut/LETTER01.spt: status $status, or the rebuilt file differs"
fi

# Both pages render through man without a warning.
for page in cutpart sewpart; do
  status=0
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" \
    >"$work/page" 2>"$work/page-warnings" || status=$?
  if [ "$status" -eq 0 ] && [ ! -s "$work/page-warnings" ] &&
    grep -q "^ *$page - " "$work/page" && grep -q '^EXIT STATUS' "$work/page"; then
    pass "man -l renders $page.1.gz ($(wc -l <"$work/page") lines, no warning)"
  else
    fail "man -l $page.1.gz: status $status, warnings:"$'\n'"$(cat "$work/page-warnings")"
  fi
done

# Both completions load in bash and complete: options, a directory after -path, and for sewpart
# only first parts.
mkdir "$work/complete" "$work/complete/disk"
touch "$work/complete/"{REPORT01.spt,REPORT02.spt,README01,README02,notes.txt}
completions=$root/usr/share/bash-completion/completions
complete_words() {
  (cd "$work/complete" && bash --norc --noprofile -c '
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    "_$1"
    for word in "${COMPREPLY[@]}"; do printf "%s\n" "$word"; done | LC_ALL=C sort | tr "\n" " "
  ' bash "$completions/$1" "$@")
}
check_completion() {
  local expected=$1 actual
  shift
  actual=$(complete_words "$@" 2>&1) || true
  if [ "$actual" = "$expected" ]; then
    pass "completion of '$*' offers: $expected"
  else
    fail "completion of '$*' offers '$actual', expected '$expected'"
  fi
}
check_completion "--help --version -? -checksum -filesize -h -interactive -path -recovery " cutpart -
check_completion "-filesize " cutpart -f
check_completion "disk " cutpart -pa ""
check_completion "" cutpart -fi ""
check_completion "-info -interactive " sewpart -i -in
check_completion "README01 REPORT01.spt disk " sewpart ""
check_completion "README01 README02 REPORT01.spt REPORT02.spt disk notes.txt " sewpart -fi ""

step "done"
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all package checks passed in $((SECONDS - started)) s"
