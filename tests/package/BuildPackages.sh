#!/usr/bin/env bash
# Runs scripts/package.sh on the same builds twice from the source tree, then
# once from a copy of it without .git: HEAD by git archive in a checkout, else
# (the tree is an unpacked source archive) the first run's source archive.
#   BuildPackages.sh <source> <linux build> <windows build> <work> <out>...
set -euo pipefail
source="$1" linuxBuild="$2" windowsBuild="$3" work="$4"
shift 4
[ $# -eq 3 ] || { echo "usage: BuildPackages.sh <source> <linux build> <windows build> <work> <first> <second> <from the copy>" >&2; exit 2; }
for out in "$1" "$2"; do
    rm -rf "$out"
    bash "$source/scripts/package.sh" --linux-build "$linuxBuild" --windows-build "$windowsBuild" --out "$out"
done

copy="$work/copy"
rm -rf "$copy" && mkdir -p "$copy"
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source" && pwd -P)" ]; then
    git -C "$source" archive --format=tar HEAD | tar -x -C "$copy"
else
    tar -xzf "$(ls "$1"/the-orvanti-*-source.tar.gz)" -C "$copy" --strip-components=1
fi
rm -rf "$3"
# Outside any checkout, as far as git looks from the copy.
GIT_CEILING_DIRECTORIES="$work" bash "$copy/scripts/package.sh" --linux-build "$linuxBuild" --windows-build "$windowsBuild" --out "$3"
