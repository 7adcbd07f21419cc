#!/usr/bin/env bash
# The main job: builds the plug-in (VST3, LV2 and the Standalone app) and the
# offline renderer, installs the VST3 bundle into ~/.vst3 and the LV2 bundle into
# ~/.lv2 (where Linux hosts look) and the factory presets into
# ~/.vst3/presets/DAVU/The Orvanti (the LV2 bundle holds its own), renders the built-in demo riff through
# the installed bundle with the default settings, and writes out/demo-in.wav,
# out/demo-out.wav and out/demo.png. Needs no display and no sound card.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
build="${ORVANTI_BUILD_DIR:-build}"
# A new tree holds no tests (their packages are setup.sh --tests'); a tree
# configured with them before (by test.sh or cmake --preset release) keeps them.
testing="$(sed -n 's/^BUILD_TESTING:BOOL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
cmake --preset release -B "$build" -DBUILD_TESTING="${testing:-OFF}" >/dev/null
cmake --build "$build" --parallel "$(orvantiBuildJobs 2)" --target Orvanti_VST3 Orvanti_LV2 Orvanti_Standalone orvanti-render orvanti_presets

bundle="$build/Orvanti_artefacts/Release/VST3/The Orvanti.vst3"
installed="$HOME/.vst3/The Orvanti.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed: $installed"

# The factory presets where VST3 hosts look for a user's plug-in's presets: the
# files over those of the last build, since hosts save the user's own beside them.
presetsInstalled="$HOME/.vst3/presets/DAVU/The Orvanti"
mkdir -p "$presetsInstalled"
cp "$build/presets/vst3/"*.vstpreset "$presetsInstalled/"
echo "Installed: $presetsInstalled"

lv2Installed="$HOME/.lv2/The Orvanti.lv2"
mkdir -p "$HOME/.lv2"
rm -rf "$lv2Installed"
cp -R "$build/Orvanti_artefacts/Release/LV2/The Orvanti.lv2" "$HOME/.lv2/"
echo "Installed: $lv2Installed"
echo "Standalone app: $(cd "$build/Orvanti_artefacts/Release/Standalone" && pwd)/The Orvanti"

mkdir -p out
# --overwrite: the demo files are this script's own, remade on every build.
summary="$("$build/render/orvanti-render" --plugin "$installed" --demo --overwrite \
    --write-input out/demo-in.wav --plot out/demo.png out/demo-out.wav)"

echo
echo "Demo rendered through the installed plug-in:"
echo "  $root/out/demo-in.wav   the riff going in"
echo "  $root/out/demo-out.wav  what comes out"
echo "  $root/out/demo.png      both waveforms with the step grid"
echo "${summary#*: }"
