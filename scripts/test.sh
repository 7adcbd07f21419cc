#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# Release build's CTest suite (headless, under a virtual display when there is
# no X server; with the Windows bundle's tests, under Wine), then the sanitizer
# build's suite.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh" --all
jobs="$(orvantiBuildJobs 2)"
sanitizeJobs="$(orvantiBuildJobs 3)"

runHeadless()
{
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

# The Windows bundle (build-windows/), which tests/windows checks under Wine.
bash scripts/build-windows.sh

# The variants are CMakePresets.json's: release (build/), sanitize
# (build-sanitize/) and windows (build-windows/, built above).
cmake --preset release >/dev/null
cmake --build --preset release --parallel "$jobs"
runHeadless ctest --preset release --parallel "$jobs"

if [ "${ORVANTI_SKIP_SANITIZERS:-0}" != 1 ]; then
    cmake --preset sanitize >/dev/null
    cmake --build --preset sanitize --parallel "$sanitizeJobs"
    runHeadless ctest --preset sanitize --parallel "$jobs"
fi
