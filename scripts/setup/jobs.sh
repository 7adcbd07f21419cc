# Sourced by setup.sh: what each job needs, in one place. A job is its Debian 12
# packages (<job>Packages), then the steps of scripts/setup/ it runs after them
# (<job>Steps). A package or a step goes into the job that needs it; the Linux
# build is every job's base.

# build: the Linux build (scripts/build.sh): the VST3, the LV2 and the
# Standalone app, the renderer and the presets, and the demo rendered through
# them. JUCE 8 from Debian's source package, with patches/juce applied.
buildPackages=(
    build-essential cmake ninja-build pkg-config ccache
    dpkg-dev patch    # JUCE's source package: unpacked, then patched
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev
    libxinerama-dev libxrandr-dev libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev    # JUCE on Linux
    libflac-dev libvorbis-dev libogg-dev    # the audio formats of the renderer and the app (Debian's JUCE has no codecs of its own)
    libjack-jackd2-dev    # the app's JACK devices
    fonts-dejavu-core    # the text of the renderer's plot and of the editor
)
buildSteps=(juce)

# tests: the Linux build's tests (tests/, ctest --preset release; those of the
# Windows bundle and of the release files need their jobs too), the sanitizer
# build, the benchmarks (bench/) and docs/editor.png (scripts/editor-snapshot.sh).
# Steinberg's validator from the VST3 SDK sources.
testsPackages=(
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool    # the editor and the app on a virtual display of their own
    jackd2    # the app's tests on a JACK dummy server
    liblilv-dev jalv sordi lv2-dev    # the LV2 tests: a lilv host, jalv, the Turtle against the LV2 schemas
    valgrind    # bench/callgrind.sh
)
testsSteps=(vst3sdk)

# windows: the Windows build (scripts/build-windows.sh), cross-built with
# MinGW-w64, and its tests under Wine (tests/windows). Wine also runs JUCE's
# VST3 helper during that build. Newer mingw-w64 headers and static zlib, libpng
# and libjpeg for Windows come from scripts/setup/windows.sh, the validator for
# Windows from the VST3 SDK sources.
windowsPackages=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine64
    x11-apps    # xwd: the Windows editor tests' screenshots
)
windowsSteps=(vst3sdk windows)

# packaging: the release files (scripts/package.sh) and their tests
# (tests/package), which also need the Windows build and the tests' packages.
packagingPackages=(
    nsis    # the Windows installer
    x11-utils    # xprop: the .deb's test reads the packaged app's window class and icon
    zip librsvg2-bin    # the Windows zip; the icon's sizes for the .deb
    lintian desktop-file-utils    # the .deb's checks
    debootstrap    # a minimal Debian 12 root the .deb is installed into with apt
    pandoc    # the manual as HTML (docs/manual.md), in every package
)
packagingSteps=()
