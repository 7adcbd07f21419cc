#!/usr/bin/env bash
# The manual run in Ardour (Debian's ardour 7.3, headless: ardour7-lua with the
# "None (Dummy)" backend); not part of the test suite. A session with a sine on
# two tracks, one through the LV2 and one through the VST3, both Clock = Host,
# 120 BPM and 90 BPM from bar 5; each track exported alone, 20 s, and the two
# compared: step edges (each sound start after silence) and samples.
#
#   [ORVANTI_METER=6/8] bash tests/lv2/ardour/run.sh [build folder] [LV2 bundle]
# (the bundle defaults to the build's; give another, e.g. an older build's, to compare;
# the meter defaults to 4/4)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../../../build}" && pwd)"
artefacts="$build/Orvanti_artefacts/Release"
lv2Bundle="${2:-$artefacts/LV2/The Orvanti.lv2}"
command -v ardour7-lua >/dev/null || { echo "run.sh: needs Debian's ardour (ardour7-lua)" >&2; exit 1; }

work="$(mktemp -d)"
[ -n "${ORVANTI_KEEP:-}" ] && echo "work folder: $work" || trap 'rm -rf "$work"' EXIT
# A home of the run's own: Ardour's configuration and plug-in cache, the VST3.
export HOME="$work/home"
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7/export" "$work/lv2"
# (with its build time: the scanner's index, stamped to the second, must be newer)
cp -rp "$artefacts/VST3/The Orvanti.vst3" "$HOME/.vst3/"
cp "$here/float-wav.preset" "$HOME/.config/ardour7/export/"
cp -r "$lv2Bundle" "$work/lv2/The Orvanti.lv2"
# The LV2 schema bundles in /usr/lib/lv2 stay on the path: they define the plug-in classes.
export LV2_PATH="$work/lv2:/usr/lib/lv2"
# Ardour's start-up notes the new VST3, its scanner indexes it, and the next start takes it.
echo 'print ("plug-ins noted")' > "$work/start.lua"
ardour7-lua "$work/start.lua" >"$work/scan.log" 2>&1
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/The Orvanti.vst3" >>"$work/scan.log" 2>&1

# The LV2's saved state with Clock = Host, from the tests' own LV2 host.
head -c $((512 * 8)) /dev/zero > "$work/silence.raw"
printf 'open\nset clock 1\nrun 512 %s %s\nsave %s\n' "$work/silence.raw" "$work/out.raw" "$work/host-state.ttl" > "$work/state-script.txt"
"$build/tests/hosts/Lv2ScriptHost" "$work/lv2/The Orvanti.lv2" urn:davu:orvanti "$work/state-script.txt"
stateString="$(sed -n 's/.*<urn:davu:orvanti:StateString> "\([^"]*\)".*/\1/p' "$work/host-state.ttl")"
[ -n "$stateString" ] || { echo "run.sh: no state string in the saved state" >&2; exit 1; }

export ORVANTI_SESSION="$work/session"
ardour7-lua "$here/create-session.lua" >"$work/create.log" 2>&1 || { cat "$work/scan.log" "$work/create.log"; exit 1; }
lv2State="$(grep -l 'urn:davu:orvanti:StateString' "$ORVANTI_SESSION"/plugins/*/state*/state.ttl | head -n 1)"
sed -i "s|<urn:davu:orvanti:StateString> \"[^\"]*\"|<urn:davu:orvanti:StateString> \"$stateString\"|" "$lv2State"
# Ardour 7.3's headless export now and then crashes, with or without these plug-ins (a sine
# alone does too), mostly on closing the session after both files are written: a render is
# taken when both files are whole, and the export is tried up to three times.
for attempt in 1 2 3; do
    rm -rf "$ORVANTI_SESSION/export"
    ardour7-lua "$here/export.lua" >"$work/export.log" 2>&1 || echo "run.sh: Ardour's export ended with status $? (attempt $attempt)"
    if python3 "$here/compare.py" --check "$ORVANTI_SESSION/export/lv2.wav" "$ORVANTI_SESSION/export/vst3.wav"; then
        python3 "$here/compare.py" "$ORVANTI_SESSION/export/lv2.wav" "$ORVANTI_SESSION/export/vst3.wav"
        exit 0
    fi
done
cat "$work/export.log"
exit 1
