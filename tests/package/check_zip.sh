#!/usr/bin/env bash
# Builds the Windows archive from a cross build (default build-win) and checks that it holds
# both programs, a text copy of both manual pages and the licence.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-win}
rm -rf "$build/package"
(cd "$build" && cpack -B package >/dev/null)
zip=$(ls "$build"/package/*.zip)
listing=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' "$zip")
expected=$'LICENSE.txt\ncutpart.exe\ncutpart.txt\nsewpart.exe\nsewpart.txt'
if [ "$listing" != "$expected" ]; then
  printf 'FAIL: %s holds:\n%s\nexpected:\n%s\n' "$zip" "$listing" "$expected"
  exit 1
fi
for page in cutpart sewpart; do
  text=$(python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); print(z.read([n for n in z.namelist() if n.endswith(sys.argv[2] + ".txt")][0]).decode("latin-1"))' "$zip" "$page")
  if ! grep -q "SYNOPSIS" <<<"$text" || grep -q '^\.TH' <<<"$text"; then
    echo "FAIL: $page.txt in $zip is not a rendered manual page"
    exit 1
  fi
done
echo "ok: $zip holds cutpart.exe, sewpart.exe, both pages as text and LICENSE.txt"
