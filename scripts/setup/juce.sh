#!/usr/bin/env bash
# JUCE 8 from Debian's source package into .deps/juce-pristine, and the copy
# with the project's patches (patches/juce/) applied in .deps/juce.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
juceVersion="8.0.6+ds-2"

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
