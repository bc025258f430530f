#!/bin/sh
# Run a Windows program under wine, quietly and without dialogs.
#
#   wine-run.sh LOADER PROGRAM.exe [ARGS...]
#
# LOADER is the wine loader (on Debian 12: /usr/lib/wine/wine64). The
# MinGW toolchain file passes it in through CMAKE_CROSSCOMPILING_EMULATOR,
# so ctest and gtest_discover_tests run every .exe through this script.
#
# Environment:
#   WINEPREFIX        used if set (made absolute); otherwise wine's default ~/.wine
#   WINEDEBUG         defaults to -all (no fixme:/err: chatter on stderr)
#   WINEDLLOVERRIDES  defaults to "mscoree,mshtml=" (no Mono/Gecko install prompts)
#   WINE_RUN_PERSIST  seconds the wineserver stays up after the last program
#                     exits (default 30)
#
# Before handing over to wine, the script makes sure that
#  1. the prefix exists. Creating it prints "wine: created the configuration
#     directory ..." on stderr; doing it here, with the output thrown away,
#     keeps that out of the program's captured stderr. One-off cost, 5-27 s.
#  2. a wineserver and wine's background services (winedevice.exe) are up,
#     started with their stdio on /dev/null. Otherwise the first program
#     run starts the services, they inherit its stdout/stderr, and whoever
#     reads that pipe (ctest, a test capturing output) waits until the
#     services exit: about 3 s per run with wine's default server timeout,
#     forever with a persistent server.
# Both steps run under flock, so parallel ctest jobs do not race.
set -eu

if [ "$#" -lt 2 ]; then
    echo "usage: $0 LOADER PROGRAM.exe [ARGS...]" >&2
    exit 2
fi
loader=$1
shift

export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES-mscoree,mshtml=}"
# There is no display; keep wine from trying to open one.
unset DISPLAY WAYLAND_DISPLAY

if [ -n "${WINEPREFIX:-}" ]; then
    case $WINEPREFIX in
        /*) ;;
        *) WINEPREFIX=$(pwd)/$WINEPREFIX ;;
    esac
    export WINEPREFIX
    prefix=$WINEPREFIX
else
    prefix=${HOME:-/root}/.wine
fi

server=${WINESERVER:-$(dirname "$loader")/wineserver}
[ -x "$server" ] || server=$(command -v wineserver || echo true)

prepare() {
    mkdir -p "$prefix"
    # Exit status 0: a new server was started (2: one is already running).
    if "$server" -p"${WINE_RUN_PERSIST:-30}" </dev/null >/dev/null 2>&1; then
        # Creates or updates the prefix if needed and starts the services.
        "$loader" wineboot </dev/null >/dev/null 2>&1 || true
    fi
}

mkdir -p "$(dirname "$prefix")"
if command -v flock >/dev/null 2>&1; then
    # fd 9 holds the lock; the daemons started inside must not inherit it.
    (
        flock 9
        prepare 9>&-
    ) 9>"$prefix.lock"
else
    prepare
fi

exec "$loader" "$@"
