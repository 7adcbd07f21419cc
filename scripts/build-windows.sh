#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 bundle (with MinGW-w64, see
# cmake/windows/MinGWToolchain.cmake) into build-windows/, together with what its tests
# run under Wine (tests/windows), and prints the bundle's path. The variant is
# CMakePresets.json's "windows".
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh" --windows
jobs="$(orvantiBuildJobs 2)"

# A build folder configured with a toolchain file that has since moved cannot
# reconfigure (its system files, the validator's too, include the old path): it
# is made anew (ccache keeps the rebuild short).
while IFS= read -r -d '' system; do
    toolchain="$(sed -n 's/^include("\(.*\)")$/\1/p' "$system" | head -1)"
    if [ -n "$toolchain" ] && [ ! -f "$toolchain" ]; then
        rm -rf build-windows
        break
    fi
done < <(find build-windows -path '*/CMakeFiles/*/CMakeSystem.cmake' -print0 2>/dev/null)
cmake --preset windows >/dev/null
cmake --build --preset windows --parallel "$jobs"
# The build ran JUCE's VST3 helper under Wine: stop that prefix's Wine server.
cmake/windows/wine-run.sh --prefix "$root/build-windows/wine" --stop
echo "$root/build-windows/Orvanti_artefacts/Release/VST3/The Orvanti.vst3"
