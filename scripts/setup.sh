#!/usr/bin/env bash
# Installs what the build needs on Debian 12 and fetches JUCE 8 (and the VST3 SDK
# sources for Steinberg's validator) into .deps/, without touching the machine's
# apt configuration, then applies the project's JUCE patches (patches/juce/).
# Idempotent: a second run does nothing that is already done.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deps="$root/.deps"
juceVersion="8.0.6+ds-2"
vst3Version="3.7.10.14+~4.13.3-4"

sudoIfNeeded() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(
    build-essential cmake ninja-build pkg-config dpkg-dev ccache patch
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev
    libflac-dev libvorbis-dev libogg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core binutils-mingw-w64-x86-64 valgrind
    libjack-jackd2-dev jackd2 xdotool sordi lv2-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudoIfNeeded apt-get update -qq
    sudoIfNeeded env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A private apt tree that only knows trixie's source index, at the mirror the
# machine already uses; the system's own lists and sources stay untouched.
aptDir="$deps/apt"
aptOpts=(
    -o "Dir::Etc::sourcelist=$aptDir/sources.list"
    -o "Dir::Etc::sourceparts=-"
    -o "Dir::State::Lists=$aptDir/lists"
    -o "Dir::Cache=$aptDir/cache"
    -o "APT::Get::List-Cleanup=0"
    -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=$(id -un)"
)

privateAptReady=0
preparePrivateApt()
{
    [ "$privateAptReady" -eq 1 ] && return
    mkdir -p "$aptDir/lists/partial" "$aptDir/cache/archives/partial"
    local mirror
    mirror="$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' | awk '$2 == "bookworm" { print $1; exit }')"
    [ -n "$mirror" ] || { echo "setup: cannot find the bookworm archive in apt's configuration" >&2; exit 1; }
    echo "deb-src ${mirror%/} trixie main" > "$aptDir/sources.list"
    apt-get "${aptOpts[@]}" -qq update
    privateAptReady=1
}

# The fetched source stays untouched in .deps/juce-pristine; .deps/juce is a
# copy with the project's patches (patches/juce/*.patch, in name order) applied.
# The copy is remade whenever the set of patches changes, so an edited patch
# never meets a tree that already holds its older form.
pristine="$deps/juce-pristine"
if [ ! -f "$pristine/CMakeLists.txt" ] && [ -f "$deps/juce/CMakeLists.txt" ] && [ ! -f "$deps/juce/.orvanti-patches" ]; then
    mv "$deps/juce" "$pristine"    # a tree fetched before patches existed is pristine
fi
if [ ! -f "$pristine/CMakeLists.txt" ]; then
    preparePrivateApt
    rm -rf "$deps/juce-src" && mkdir -p "$deps/juce-src"
    (cd "$deps/juce-src" && apt-get "${aptOpts[@]}" -qq source "juce=$juceVersion" >/dev/null)
    src="$(find "$deps/juce-src" -mindepth 1 -maxdepth 1 -type d -name 'juce-*' | head -n 1)"
    [ -f "$src/CMakeLists.txt" ] || { echo "setup: JUCE source did not unpack" >&2; exit 1; }
    rm -rf "$pristine" && mv "$src" "$pristine"
    rm -rf "$deps/juce-src"
    echo "setup: JUCE $juceVersion in .deps/juce-pristine"
fi

patchFiles=()
while IFS= read -r -d '' f; do patchFiles+=("$f"); done \
    < <(find "$root/patches/juce" -maxdepth 1 -name '*.patch' -print0 2>/dev/null | sort -z)
patchStamp="$(cat /dev/null "${patchFiles[@]}" | sha256sum | cut -d ' ' -f 1)"
if [ "$(cat "$deps/juce/.orvanti-patches" 2>/dev/null || true)" != "$patchStamp" ]; then
    rm -rf "$deps/juce-patching"
    cp -a "$pristine" "$deps/juce-patching"
    for f in "${patchFiles[@]}"; do
        if ! patch -d "$deps/juce-patching" -p1 -N -s --no-backup-if-mismatch < "$f"; then
            echo "setup: JUCE patch $(basename "$f") does not apply to JUCE $juceVersion" >&2
            rm -rf "$deps/juce-patching"
            exit 1
        fi
    done
    # The copy keeps the pristine files' times, so a file that an earlier patch
    # set changed and this one does not would look older than its objects:
    # touch every file either set names, and the build sees them as changed.
    {
        cat "$deps/juce/.orvanti-patched-files" 2>/dev/null || true
        for f in "${patchFiles[@]}"; do sed -n 's/^+++ [^/]*\/\([^\t\r]*\).*/\1/p' "$f"; done
    } | sort -u > "$deps/juce-patching/.orvanti-patched-files"
    (cd "$deps/juce-patching" && while IFS= read -r f; do [ -e "$f" ] && touch "$f"; done < .orvanti-patched-files)
    echo "$patchStamp" > "$deps/juce-patching/.orvanti-patches"
    rm -rf "$deps/juce" && mv "$deps/juce-patching" "$deps/juce"
    echo "setup: JUCE patched in .deps/juce (${#patchFiles[@]} patch files)"
fi

# Only the orig tarballs are needed; the .dsc is not always served, so unpack by hand.
if [ ! -f "$deps/vst3sdk/CMakeLists.txt" ]; then
    preparePrivateApt
    rm -rf "$deps/vst3sdk-src" && mkdir -p "$deps/vst3sdk-src"
    (cd "$deps/vst3sdk-src" && apt-get "${aptOpts[@]}" -qq --download-only source "vst3sdk=$vst3Version" >/dev/null 2>&1 || true)
    main="$(ls "$deps"/vst3sdk-src/vst3sdk_*.orig.tar.* 2>/dev/null | head -n 1 || true)"
    [ -n "$main" ] || { echo "setup: vst3sdk sources not available" >&2; exit 1; }
    mkdir -p "$deps/vst3sdk-src/tree"
    tar -xf "$main" -C "$deps/vst3sdk-src/tree" --strip-components=1
    for part in base cmake pluginterfaces public-sdk; do
        tarball="$(ls "$deps"/vst3sdk-src/vst3sdk_*.orig-"$part".tar.* 2>/dev/null | head -n 1 || true)"
        [ -n "$tarball" ] || { echo "setup: vst3sdk part $part missing" >&2; exit 1; }
        dir="$part"; [ "$part" = public-sdk ] && dir=public.sdk
        mkdir -p "$deps/vst3sdk-src/tree/$dir"
        tar -xf "$tarball" -C "$deps/vst3sdk-src/tree/$dir" --strip-components=1
    done
    rm -rf "$deps/vst3sdk" && mv "$deps/vst3sdk-src/tree" "$deps/vst3sdk"
    rm -rf "$deps/vst3sdk-src"
    echo "setup: VST3 SDK $vst3Version in .deps/vst3sdk"
fi
