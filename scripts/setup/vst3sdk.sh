#!/usr/bin/env bash
# The VST3 SDK sources for Steinberg's validator, into .deps/vst3sdk.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
vst3Version="3.7.10.14+~4.13.3-4"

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
