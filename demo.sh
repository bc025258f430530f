#!/usr/bin/env bash
# Builds both programs, then cuts a sample file into parts and joins them back.
set -euo pipefail
cd "$(dirname "$0")"
echo "Building cutpart and sewpart in build/ (quiet; the first time takes a minute or so)..."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target cutpart sewpart >/dev/null
bin="$PWD/build/bin"

rm -rf sample && mkdir -p sample/parts sample/joined
cd sample
exec 2>&1
head -c 3000000 /dev/urandom > REPORT.TXT
echo "\$ cutpart -filesize 1420 -path parts REPORT.TXT"
"$bin/cutpart" -filesize 1420 -path parts REPORT.TXT || test $? -eq 1
echo
echo "\$ sewpart -info parts/REPORT01.spt"
"$bin/sewpart" -info parts/REPORT01.spt
echo
echo "\$ cd joined && sewpart ../parts/REPORT01.spt"
(cd joined && "$bin/sewpart" ../parts/REPORT01.spt)
echo
cmp REPORT.TXT joined/REPORT.TXT && echo "joined/REPORT.TXT is identical to REPORT.TXT"
