#!/usr/bin/env bash
# Builds the Windows archive from a cross build (default build-win) and checks that it holds
# both programs, a text copy of both manual pages, the licence and the browser page (page\).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-win}
rm -rf "$build/package"
(cd "$build" && cpack -B package >/dev/null)
zip=$(ls "$build"/package/*.zip)
listing=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))' "$zip")
page_files=$(printf '%s\n' index.html page.css partset.js)
expected=$( (printf '%s\n' LICENSE.txt cutpart.exe cutpart.txt sewpart.exe sewpart.txt
             sed 's|^|page/|' <<<"$page_files") | LC_ALL=C sort)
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
echo "ok: $zip holds cutpart.exe, sewpart.exe, both pages as text, LICENSE.txt and the browser page"
