#!/usr/bin/env bash
# The Debian 12 packages the build, its tests and the packaging need: installs
# those that are missing.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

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
    nsis zip librsvg2-bin lintian desktop-file-utils debootstrap pandoc    # scripts/package.sh and its tests
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudoIfNeeded apt-get update -qq
    sudoIfNeeded env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
