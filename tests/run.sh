#!/usr/bin/env bash
# Builds everything and runs the test suite. Arguments go to ctest; without any, the tests on
# files of several GiB (label `huge`) are left out: run them with `bash tests/run.sh -L huge`.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)"
if [ $# -eq 0 ]; then
  set -- -LE huge
fi
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
