#!/usr/bin/env bash
# The Windows prerequisites (scripts/build-windows.sh, tests/windows). Debian
# 12's MinGW-w64 GCC comes with mingw-w64 10's Windows headers, which lack what
# JUCE 8 uses; mingw-w64 14 or newer (architecture-independent packages from
# Debian's testing suites) is unpacked into .deps/windows/mingw beside it,
# never installed over it. zlib, libpng and libjpeg for Windows are static
# libraries in a prefix of their own, .deps/windows/prefix. Every download is
# cached in .deps/windows/downloads; each step is stamped when done.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

windows="$deps/windows"
winDownloads="$windows/downloads"
winApt="$windows/apt"
mapfile -t winAptOpts < <(privateAptOptions "$winApt")
# Points the private tree at one suite's binary (deb) or source (deb-src) index.
winApt()
{
    local suite="$1" kind="$2" mirror
    mirror="$(debianMirror)"
    echo "$kind $mirror $suite main" > "$winApt/sources.list"
    rm -f "$winApt"/lists/*_Packages* "$winApt"/lists/*_Sources*
    apt-get "${winAptOpts[@]}" -qq update
}

mingwMinimum=14
if [ ! -f "$windows/mingw/.done" ]; then
    mkdir -p "$winDownloads"
    have="$(ls "$winDownloads"/mingw-w64-x86-64-dev_*_all.deb 2>/dev/null | tail -n 1 || true)"
    if [ -z "$have" ]; then
        for suite in forky sid; do
            winApt "$suite" deb
            version="$(apt-cache "${winAptOpts[@]}" show --no-all-versions mingw-w64-x86-64-dev 2>/dev/null | sed -n 's/^Version: //p' | head -n 1)"
            if [ -n "$version" ] && dpkg --compare-versions "$version" ge "$mingwMinimum"; then
                (cd "$winDownloads" && apt-get "${winAptOpts[@]}" -qq download "mingw-w64-x86-64-dev=$version" "mingw-w64-common=$version")
                break
            fi
        done
        have="$(ls "$winDownloads"/mingw-w64-x86-64-dev_*_all.deb 2>/dev/null | tail -n 1 || true)"
        [ -n "$have" ] || { echo "setup: no mingw-w64 $mingwMinimum or newer in Debian's forky or sid suites" >&2; exit 1; }
    fi
    rm -rf "$windows/mingw" && mkdir -p "$windows/mingw"
    for deb in "$have" "$(ls "$winDownloads"/mingw-w64-common_*_all.deb | tail -n 1)"; do dpkg -x "$deb" "$windows/mingw"; done
    [ -f "$windows/mingw/usr/x86_64-w64-mingw32/include/windows.h" ] || { echo "setup: mingw-w64 did not unpack" >&2; exit 1; }
    basename "$have" > "$windows/mingw/.done"
    echo "setup: $(cat "$windows/mingw/.done") in .deps/windows/mingw"
fi

# zlib: Debian 12's MinGW build, the static library only (libz.dll.a would
# make the module need zlib1.dll).
winPrefix="$windows/prefix"
if [ ! -f "$winPrefix/lib/libz.a" ]; then
    if ! ls "$winDownloads"/libz-mingw-w64-dev_*.deb >/dev/null 2>&1; then
        (cd "$winDownloads" && { apt-get -qq download libz-mingw-w64-dev 2>/dev/null \
            || { sudoIfNeeded apt-get update -qq && apt-get -qq download libz-mingw-w64-dev; }; })
    fi
    rm -rf "$windows/zlib" && dpkg -x "$(ls "$winDownloads"/libz-mingw-w64-dev_*.deb | tail -n 1)" "$windows/zlib"
    mkdir -p "$winPrefix/lib" "$winPrefix/include"
    cp "$windows"/zlib/usr/x86_64-w64-mingw32/include/z*.h "$winPrefix/include/"
    cp "$windows/zlib/usr/x86_64-w64-mingw32/lib/libz.a" "$winPrefix/lib/"
    rm -rf "$windows/zlib"
fi

# libpng and libjpeg-turbo: Debian 12's sources, cross-built static with the
# project's toolchain file. JUCE reads jpegint.h too (it defines JPEG_INTERNALS).
winBuildStatic()
{
    local package="$1" stamp="$2" headers="$3"; shift 3
    [ -f "$winPrefix/$stamp" ] && return
    local src="$windows/src"
    if ! ls "$winDownloads/$package"_*.dsc >/dev/null 2>&1; then
        winApt bookworm deb-src
        (cd "$winDownloads" && apt-get "${winAptOpts[@]}" -qq --download-only source "$package" >/dev/null)
    fi
    rm -rf "$src/$package" && mkdir -p "$src"
    dpkg-source --no-check -x "$(ls "$winDownloads/$package"_*.dsc | tail -n 1)" "$src/$package" >/dev/null
    cmake -S "$src/$package" -B "$src/$package-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/MinGWToolchain.cmake" -DCMAKE_INSTALL_PREFIX="$winPrefix" \
        -DCMAKE_PREFIX_PATH="$winPrefix" -Wno-dev "$@" >/dev/null
    cmake --build "$src/$package-build" --parallel "${ORVANTI_BUILD_JOBS:-2}" >/dev/null
    cmake --install "$src/$package-build" >/dev/null
    for h in $headers; do cp "$src/$package/$h" "$winPrefix/include/"; done
    rm -rf "$src" # with the unpacked orig tarball
    echo "setup: static $package for Windows in .deps/windows/prefix"
}
winBuildStatic libpng1.6 lib/libpng16.a "" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$winPrefix" -DZLIB_LIBRARY="$winPrefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$winPrefix/include"
winBuildStatic libjpeg-turbo include/jpegint.h jpegint.h -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
