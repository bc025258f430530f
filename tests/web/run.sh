#!/usr/bin/env bash
# The browser page's tests: builds the page with the wasm32 toolchain (build-web/), runs the
# format's unit tables on that build under Node, then drives the page in headless Chromium and
# Firefox against the native programs (PARTSET_HOST_BUILD, default build/, built when missing).
# PARTSET_WEB_BROWSERS="chromium" (or "firefox") runs one browser only.
set -euo pipefail
cd "$(dirname "$0")/../.."

host_build=${PARTSET_HOST_BUILD:-build}
if [ ! -x "$host_build/bin/sewpart" ] || [ ! -x "$host_build/bin/cutpart" ]; then
  cmake -S . -B "$host_build" >/dev/null
  cmake --build "$host_build" -j2 --target cutpart sewpart >/dev/null
fi

cmake -S . -B build-web --toolchain cmake/wasm32-wasi.cmake >/dev/null
cmake --build build-web -j2
ctest --test-dir build-web --output-on-failure -j2

(cd web && npm ci --no-audit --no-fund --loglevel=error)

export PARTSET_PAGE=build-web/page PARTSET_BIN="$host_build/bin"
node --test --test-concurrency=1 tests/web/page_test.mjs tests/web/intake_test.mjs tests/web/join_test.mjs \
  tests/web/save_test.mjs tests/web/cut_test.mjs tests/web/verify_test.mjs tests/web/use_test.mjs \
  tests/web/repair_test.mjs tests/web/a11y_test.mjs
