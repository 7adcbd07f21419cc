#!/usr/bin/env bash
# Runs a Windows program under Debian's wine64 in the build tree's own Wine
# prefix: wine-run.sh --prefix <folder> <program.exe> [arguments...]
# Quiet (WINEDEBUG=-all), and a fresh prefix skips the Mono and Gecko installs,
# which would otherwise stop on a dialog under a display.
set -euo pipefail
[ "${1:-}" = --prefix ] && [ $# -ge 3 ] || { echo "usage: wine-run.sh --prefix <folder> <program> [arguments...]" >&2; exit 2; }
export WINEPREFIX="$2"
shift 2
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine-run.sh: $wine not found (Debian package wine64; scripts/setup.sh installs it)" >&2; exit 127; }
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" WINEARCH=win64
mkdir -p "$WINEPREFIX"
exec "$wine" "$@"
