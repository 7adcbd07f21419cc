#!/usr/bin/env bash
# Writes docs/editor.png: the editor as a host shows it, all controls at their
# defaults, the clock running at 120 BPM with step 5 lit. Builds what it needs
# first (in build/, or in $ORVANTI_BUILD_DIR).
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh" --tests
buildDir="${ORVANTI_BUILD_DIR:-build}"
cmake --preset release -B "$buildDir" >/dev/null
cmake --build "$buildDir" --parallel "$(orvantiBuildJobs 2)" --target EditorSnapshot

mkdir -p docs
snapshot=("$buildDir/tests/editor/EditorSnapshot" docs/editor.png)
if [ -n "${DISPLAY:-}" ]; then "${snapshot[@]}"; else xvfb-run -a -s "-screen 0 1280x1024x24" "${snapshot[@]}"; fi
