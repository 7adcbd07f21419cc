#!/usr/bin/env bash
# Builds the plug-in and installs the bundle into ~/.vst3, where Linux hosts look.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$(nproc)" --target Orvanti_VST3

bundle="build/Orvanti_artefacts/Release/VST3/The Orvanti.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/The Orvanti.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/The Orvanti.vst3"
