#!/usr/bin/env bash
# Builds cutpart.exe and sewpart.exe with the MinGW-w64 cross compiler and tests them under Wine:
# the unit tests as Windows programs (ctest in the cross build), then the command-line suite of
# a native build against the .exe files, with Windows line ends and drive letters.
#
# Installs nothing. Needs (Debian 12): g++-mingw-w64-x86-64-posix wine64, plus what the native
# build needs (cmake, make, g++, libgtest-dev). Every run makes its own Wine prefix in a
# temporary directory and stops its Wine server at the end.
#
# Settings (environment variables):
#   WINE_LOADER           the Wine loader (default: wine64 or wine on PATH, else /usr/lib/wine/wine64)
#   PARTSET_WIN_BUILD     the cross build directory  (default: build-win)
#   PARTSET_HOST_BUILD    the native build directory (default: build-winhost)
#   PARTSET_WIN_JOBS      parallel build and test jobs (default: 2)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

win_build=$root/${PARTSET_WIN_BUILD:-build-win}
host_build=$root/${PARTSET_HOST_BUILD:-build-winhost}
jobs=${PARTSET_WIN_JOBS:-2}

step() { printf '\n=== %s (at %ds)\n' "$*" "$SECONDS"; }

find_loader() {
  if [ -n "${WINE_LOADER:-}" ]; then
    echo "$WINE_LOADER"
    return
  fi
  for candidate in "$(command -v wine64 || true)" "$(command -v wine || true)" \
    /usr/lib/wine/wine64 /usr/lib64/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
      echo "$candidate"
      return
    fi
  done
}

loader=$(find_loader)
if [ -z "$loader" ]; then
  echo "run.sh: no Wine loader found; install wine64 or set WINE_LOADER" >&2
  exit 2
fi
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null &&
  ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
  echo "run.sh: no MinGW-w64 compiler found; install g++-mingw-w64-x86-64-posix" >&2
  exit 2
fi
server=$(dirname "$loader")/wineserver
[ -x "$server" ] || server=$(command -v wineserver)

# One prefix for the whole run. Its server stays up until the end, so that no test waits for
# a server to start, and no server is started under a test's resource limits.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/partset-windows-XXXXXX")
export WINEPREFIX=$scratch/prefix
export WINE_RUN_PERSIST=3600
export WINEDEBUG=-all
cleanup() {
  "$server" -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

wine_run=(/bin/sh "$root/cmake/wine-run.sh" "$loader")

step "Making the Wine prefix (in the background) and cross-building"
"${wine_run[@]}" wineboot </dev/null >"$scratch/prefix.log" 2>&1 &
prefix_job=$!
cmake -S "$root" -B "$win_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DWINE_LOADER="$loader" >/dev/null
cmake --build "$win_build" -j "$jobs"
if ! wait "$prefix_job"; then
  cat "$scratch/prefix.log" >&2
  echo "run.sh: the Wine prefix could not be made" >&2
  exit 1
fi

failed=0

step "Unit tests under Wine"
ctest --test-dir "$win_build" --output-on-failure -j "$jobs" || failed=1

step "Native build of the command-line tests"
cmake -S "$root" -B "$host_build" >/dev/null
cmake --build "$host_build" -j "$jobs" --target cli_tests

step "Command-line tests against the .exe files"
# The same cases as natively, once: the loop_only copies test an in-kernel copy that the
# Windows build does not have. The set of 32767 parts (largest_set) runs natively only.
PARTSET_TEST_LAUNCHER="${wine_run[*]}" \
  PARTSET_TEST_CUTPART="$win_build/bin/cutpart.exe" \
  PARTSET_TEST_SEWPART="$win_build/bin/sewpart.exe" \
  PARTSET_TEST_CRLF=1 \
  PARTSET_TEST_HOST=windows \
  ctest --test-dir "$host_build" -L cli -E '^(loop_only\.|largest_set$)' --output-on-failure \
    -j "$jobs" ||
  failed=1

step "Done"
if [ "$failed" -ne 0 ]; then
  echo "run.sh: Windows tests FAILED" >&2
fi
exit "$failed"
