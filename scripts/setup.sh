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
    g++-mingw-w64-x86-64-posix wine64    # the Windows build and its tests
    libjack-jackd2-dev jackd2 xdotool sordi lv2-dev liblilv-dev jalv    # the LV2 and Standalone builds and their tests
    x11-apps    # xwd: the Windows editor tests' screenshots
    nsis zip librsvg2-bin lintian desktop-file-utils    # scripts/package.sh and its tests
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
# apt-get's options for a private apt tree in the folder $1.
privateAptOptions()
{
    printf '%s\n' -o "Dir::Etc::sourcelist=$1/sources.list" -o "Dir::Etc::sourceparts=-" \
        -o "Dir::State::Lists=$1/lists" -o "Dir::Cache=$1/cache" -o "APT::Architectures=amd64" \
        -o "APT::Get::List-Cleanup=0" -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)"
    mkdir -p "$1/lists/partial" "$1/cache/archives/partial"
}
# The mirror the machine's apt configuration uses for bookworm.
debianMirror()
{
    local mirror
    mirror="$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' | awk '$2 == "bookworm" { print $1; exit }')"
    [ -n "$mirror" ] || { echo "setup: cannot find the bookworm archive in apt's configuration" >&2; exit 1; }
    echo "${mirror%/}"
}

aptDir="$deps/apt"
mapfile -t aptOpts < <(privateAptOptions "$aptDir")

privateAptReady=0
preparePrivateApt()
{
    [ "$privateAptReady" -eq 1 ] && return
    local mirror
    mirror="$(debianMirror)"
    echo "deb-src $mirror trixie main" > "$aptDir/sources.list"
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

#==============================================================================
# Windows prerequisites (scripts/build-windows.sh, tests/windows). Debian 12's
# MinGW-w64 GCC comes with mingw-w64 10's Windows headers, which lack what
# JUCE 8 uses; mingw-w64 14 or newer (architecture-independent packages from
# Debian's testing suites) is unpacked into .deps/windows/mingw beside it,
# never installed over it. zlib, libpng and libjpeg for Windows are static
# libraries in a prefix of their own, .deps/windows/prefix. Every download is
# cached in .deps/windows/downloads; each step is stamped when done.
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
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MinGWToolchain.cmake" -DCMAKE_INSTALL_PREFIX="$winPrefix" \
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
