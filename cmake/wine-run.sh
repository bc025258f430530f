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
#
# If the prefix does not exist yet it is created first, with its output
# thrown away, so that wine's "created the configuration directory"
# messages never land in a test's captured stderr. The first run pays
# for this once (about 6 s here). Creation is serialised
# with flock so parallel ctest jobs do not race on a fresh prefix.
set -eu

if [ "$#" -lt 2 ]; then
    echo "usage: $0 LOADER PROGRAM.exe [ARGS...]" >&2
    exit 2
fi
loader=$1
shift

export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES-mscoree,mshtml=}"
# No X display here; make sure wine does not try one it cannot reach.
unset DISPLAY WAYLAND_DISPLAY 2>/dev/null || true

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

if [ ! -f "$prefix/system.reg" ]; then
    server=${WINESERVER:-$(dirname "$loader")/wineserver}
    [ -x "$server" ] || server=$(command -v wineserver || echo true)
    mkdir -p "$(dirname "$prefix")"
    lock="$prefix.lock"
    if command -v flock >/dev/null 2>&1; then
        (
            flock 9
            if [ ! -f "$prefix/system.reg" ]; then
                "$loader" wineboot -i >/dev/null 2>&1 || true
                # The registry files are written when wineserver exits.
                "$server" -w >/dev/null 2>&1 || true
            fi
        ) 9>"$lock"
    else
        "$loader" wineboot -i >/dev/null 2>&1 || true
        "$server" -w >/dev/null 2>&1 || true
    fi
fi

exec "$loader" "$@"
