#!/usr/bin/env bash
# What Ardour (Debian's 7.3, headless) reads of an LV2's patch:writable values: a
# session with the position probe (which sends patch:Set for its four values in its
# first cycle, on every patch:Get and once a second) and the plug-in, whose saved
# state has Tempo 150, Gate 50 and Clock = Host; the controls read as inserted, after
# loading the session, stopped and rolling, after values set through them, and after
# another load. Then the probe's log: what it sent, and every message Ardour gave it.
#
#   bash tests/lv2/ardour/values.sh [build folder] [LV2 bundle]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../../../build}" && pwd)"
lv2Bundle="${2:-$build/Orvanti_artefacts/Release/LV2/The Orvanti.lv2}"
command -v ardour7-lua >/dev/null || { echo "values.sh: needs Debian's ardour (ardour7-lua)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/lv2/probe.lv2"
cp "$here"/probe.lv2/*.ttl "$work/lv2/probe.lv2/"
cc -O1 -Wall -Wextra -Werror -shared -fPIC -o "$work/lv2/probe.lv2/probe.so" "$here/PositionProbe.c"
cp -r "$lv2Bundle" "$work/lv2/The Orvanti.lv2"
export LV2_PATH="$work/lv2:/usr/lib/lv2" ORVANTI_SESSION="$work/session" ORVANTI_PROBE_LOG="$work/probe.log"

head -c $((512 * 8)) /dev/zero > "$work/silence.raw"
printf 'open\nset tempo 150\nset gate 50\nset clock 1\nrun 512 %s %s\nsave %s\n' "$work/silence.raw" "$work/out.raw" "$work/host-state.ttl" > "$work/state-script.txt"
"$build/tests/lv2/Lv2ScriptHost" "$work/lv2/The Orvanti.lv2" urn:davu:orvanti "$work/state-script.txt"
stateString="$(sed -n 's/.*<urn:davu:orvanti:StateString> "\([^"]*\)".*/\1/p' "$work/host-state.ttl")"

for phase in create load reload; do
    if [ "$phase" = load ]; then
        lv2State="$(grep -l 'urn:davu:orvanti:StateString' "$ORVANTI_SESSION"/plugins/*/state*/state.ttl | head -n 1)"
        sed -i "s|<urn:davu:orvanti:StateString> \"[^\"]*\"|<urn:davu:orvanti:StateString> \"$stateString\"|" "$lv2State"
    fi
    echo "instance of the $phase run" >> "$work/probe.log"
    ORVANTI_PHASE=$phase ardour7-lua "$here/values.lua" >"$work/ardour.log" 2>&1 || { cat "$work/ardour.log"; exit 1; }
    grep -E '^[a-z0-9. ]+: ' "$work/ardour.log" | sed "s/^/[$phase] /"
done
grep -v ' n [0-9]' "$work/probe.log"
