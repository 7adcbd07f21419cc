#!/usr/bin/env bash
# The manual run of the factory presets in Ardour (Debian's ardour 7.3, headless:
# ardour7-lua with the "None (Dummy)" backend); not part of the test suite.
# Ardour must list every preset in both formats (the VST3's .vstpreset files
# from ~/.vst3/presets, the LV2's from its bundle); loading one into the LV2
# must set its values: the state Ardour then saves from the instance is the
# preset's. Then the same preset is loaded into the VST3: the load must return,
# the state Ardour saves from it must hold the preset's, and the steps Ardour
# holds for it must be the preset's.
#
#   bash tests/lv2/ardour/presets.sh [build folder] [preset name]
# (the preset defaults to Gallop)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../../../build}" && pwd)"
preset="${2:-Gallop}"
artefacts="$build/Orvanti_artefacts/Release"
command -v ardour7-lua >/dev/null || { echo "presets.sh: needs Debian's ardour (ardour7-lua)" >&2; exit 1; }

work="$(mktemp -d)"
if [ -n "${ORVANTI_KEEP:-}" ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi
# A home of the run's own: Ardour's configuration and plug-in cache, the VST3 and its presets.
export HOME="$work/home"
mkdir -p "$HOME/.vst3/presets/DAVU" "$work/lv2"
cp -rp "$artefacts/VST3/The Orvanti.vst3" "$HOME/.vst3/"
cp -r "$build/presets/vst3" "$HOME/.vst3/presets/DAVU/The Orvanti"
cp -r "$artefacts/LV2/The Orvanti.lv2" "$work/lv2/"
export LV2_PATH="$work/lv2:/usr/lib/lv2"
echo 'print ("plug-ins noted")' > "$work/start.lua"
ardour7-lua "$work/start.lua" >"$work/scan.log" 2>&1
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/The Orvanti.vst3" >>"$work/scan.log" 2>&1

export ORVANTI_SESSION="$work/session" ORVANTI_PRESET="$preset"
ORVANTI_FORMAT=lv2 timeout 120 ardour7-lua "$here/presets.lua" >"$work/lv2.log" 2>&1 || { cat "$work/lv2.log"; exit 1; }
status=0
expected="$("$build/render/orvanti-render" --list-presets | sed 's/  .*//' | sort)"
for format in lv2 vst3; do
    listed="$(awk -F '\t' -v f="$format" '$1 == "preset" && $2 == f { print $3 }' "$work/lv2.log" | sort)"
    if [ "$listed" = "$expected" ]; then
        echo "Ardour lists the $(echo "$listed" | wc -l) presets of the $format"
    else
        echo "Ardour's $format presets are not the factory presets:"
        diff <(echo "$expected") <(echo "$listed") || true
        status=1
    fi
done

# The block the LV2 holds after Ardour's load, as Ardour saved it from the
# instance, is the preset's (the defaults' block is another).
uri="$(awk -F '\t' -v p="$preset" '$1 == "preset" && $2 == "lv2" && $3 == p { print $4 }' "$work/lv2.log")"
stateString() { sed -n 's/.*<urn:davu:orvanti:StateString> "\([^"]*\)".*/\1/p'; }
saved="$(grep -h 'urn:davu:orvanti:StateString> "' "$ORVANTI_SESSION"/plugins/*/state*/state.ttl | stateString)"
stated="$(awk -v u="<$uri>" '$1 == u { found = 1 } found && /StateString> "/ { print; exit }' "$work/lv2/The Orvanti.lv2/presets.ttl" | stateString)"
if [ -n "$saved" ] && [ "$saved" = "$stated" ]; then
    echo "loading $preset in Ardour sets the LV2's state to the preset's ($uri)"
else
    echo "after Ardour loaded $preset ($uri), the LV2's state is not the preset's"
    status=1
fi

rm -rf "$ORVANTI_SESSION"
if ORVANTI_FORMAT=vst3 timeout 60 ardour7-lua "$here/presets.lua" >"$work/vst3.log" 2>&1; then
    grep '^loaded vst3' "$work/vst3.log"
else
    echo "loading $preset into the VST3 did not finish (status $?): $(grep -E '^loading|^loaded' "$work/vst3.log" | tail -1)"
    exit 1
fi

# The VST3 after the load: the plug-in's block in the state Ardour saved from it is the
# preset file's, and the sixteen steps Ardour holds are the preset's (a step's index 0, 1
# or 2, Off, Play or Stutter, is 0, 0.5 or 1 to a host).
block() { grep -ao '<Orvanti .*</Orvanti>'; }
presetFile="$build/presets/vst3/$preset.vstpreset"
savedChunk="$(sed -n 's/.*<chunk>\([^<]*\)<\/chunk>.*/\1/p' "$ORVANTI_SESSION/presets.ardour")"
if [ -n "$savedChunk" ] && [ "$(echo "$savedChunk" | base64 -d | block)" = "$(block <"$presetFile")" ]; then
    echo "loading $preset in Ardour sets the VST3's state to the preset's"
else
    echo "after Ardour loaded $preset, the VST3's state is not the preset's"
    status=1
fi
steps="$(grep -ao '<PARAM id="step[0-9]*" value="[0-9.]*"' "$presetFile" | sed 's/.*step\([0-9]*\)" value="\([0-9.]*\)"/\1 \2/' | sort -n)"
held="$(awk -F '\t' '$1 == "value" && $2 ~ /^Step [0-9]+$/ { sub ("Step ", "", $2); print $2, $3 }' "$work/vst3.log" | sort -n)"
if [ -n "$held" ] && join <(echo "$steps") <(echo "$held") | awk 'NF != 3 || ($2 / 2 - $3) ^ 2 > 1e-12 { bad = 1 } END { exit bad || NR != 16 }'; then
    echo "Ardour holds the preset's sixteen steps for the VST3: $(awk -F '\t' '$1 == "value" { printf "%s%s=%s", sep, $2, $3; sep = ", " }' "$work/vst3.log")"
else
    echo "the steps Ardour holds for the VST3 are not the preset's:"
    join -a 1 -a 2 <(echo "$steps") <(echo "$held")
    status=1
fi
exit "$status"
