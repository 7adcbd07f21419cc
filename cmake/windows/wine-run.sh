#!/usr/bin/env bash
# Runs a Windows program under Debian's wine64 in a Wine prefix of the build
# tree's own, given by --prefix or by WINEPREFIX:
#   wine-run.sh [--prefix <folder>] <program.exe> [arguments...]
#   wine-run.sh [--prefix <folder>] --init    make the prefix (once)
#   wine-run.sh [--prefix <folder>] --stop    stop the prefix's Wine server
# Quiet (WINEDEBUG=-all), and a fresh prefix skips the Mono and Gecko installs,
# which would otherwise stop on a dialog under a display.
set -euo pipefail
if [ "${1:-}" = --prefix ]; then
    [ $# -ge 3 ] || { echo "usage: wine-run.sh [--prefix <folder>] <program> [arguments...]" >&2; exit 2; }
    export WINEPREFIX="$2"
    shift 2
fi
[ -n "${WINEPREFIX:-}" ] || { echo "wine-run.sh: no Wine prefix given (--prefix or WINEPREFIX)" >&2; exit 2; }
wineDir=/usr/lib/wine
[ -x "$wineDir/wine64" ] || { echo "wine-run.sh: $wineDir/wine64 not found (Debian package wine64; scripts/setup.sh --windows installs it)" >&2; exit 127; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" WINEARCH=win64
case "${1:-}" in
    --init) mkdir -p "$WINEPREFIX" && "$wineDir/wine64" wineboot.exe --init && exec "$wineDir/wineserver" -w ;;
    --stop) "$wineDir/wineserver" -k 2>/dev/null || true; exit 0 ;;
esac
mkdir -p "$WINEPREFIX"
exec "$wineDir/wine64" "$@"
