#!/usr/bin/env bash
# Runs scripts/package.sh twice on the same builds, into two folders.
#   BuildPackages.sh <source> <linux build> <windows build> <first out> <second out>
set -euo pipefail
for out in "$4" "$5"; do
    rm -rf "$out"
    bash "$1/scripts/package.sh" --linux-build "$2" --windows-build "$3" --out "$out"
done
