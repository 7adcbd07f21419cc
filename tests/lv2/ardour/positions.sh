#!/usr/bin/env bash
# What Ardour (Debian's 7.3, headless) announces to an LV2 plug-in: builds the
# position probe (PositionProbe.c, probe.lv2/) and prints every time:Position
# and message it is given, in real time (the Dummy backend), for one meter.
#
#   bash tests/lv2/ardour/positions.sh [meter, e.g. 6/8] [quarter-note BPM]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/lv2/probe.lv2"
cp "$here"/probe.lv2/*.ttl "$work/lv2/probe.lv2/"
cc -O1 -Wall -Wextra -Werror -shared -fPIC -o "$work/lv2/probe.lv2/probe.so" "$here/PositionProbe.c"
export LV2_PATH="$work/lv2:/usr/lib/lv2" ORVANTI_SESSION="$work/session" ORVANTI_PROBE_LOG="$work/probe.log"
export ORVANTI_METER="${1:-4/4}" ORVANTI_BPM="${2:-120}"
ardour7-lua "$here/positions.lua" >"$work/ardour.log" 2>&1 || { cat "$work/ardour.log"; exit 1; }
cat "$work/probe.log"
