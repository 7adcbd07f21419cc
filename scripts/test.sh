#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# Release build's CTest suite (headless, under a virtual display when there is
# no X server; with the Windows bundle's tests, under Wine), then the sanitizer
# build's suite.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
jobs="$(orvantiBuildJobs 2)"
sanitizeJobs="$(orvantiBuildJobs 3)"

runHeadless()
{
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

# The Windows bundle (build-windows/), which tests/windows checks under Wine.
bash scripts/build-windows.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$jobs"
runHeadless ctest --test-dir build --output-on-failure --parallel "$jobs" --timeout 600

if [ "${ORVANTI_SKIP_SANITIZERS:-0}" != 1 ]; then
    # -O1 with line tables only: readable reports, and a much quicker build of
    # JUCE under the sanitizers than the default -O2 -g.
    cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTI_SANITIZE=ON \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
    cmake --build build-sanitize --parallel "$sanitizeJobs" --target orvanti_sanitizer_tests
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    runHeadless ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs" --timeout 900 --no-tests=error -L sanitize
fi
