#!/usr/bin/env bash
# Puts in place what the build needs on Debian 12, one job per script in
# scripts/setup/: the Debian packages, JUCE 8 with the project's patches
# (patches/juce/), the VST3 SDK sources for Steinberg's validator, and the
# Windows prerequisites, all under .deps/, without touching the machine's apt
# configuration. Idempotent: a second run does nothing that is already done.
set -euo pipefail

setup="$(dirname "${BASH_SOURCE[0]}")/setup"
for job in packages juce vst3sdk windows; do
    bash "$setup/$job.sh"
done
