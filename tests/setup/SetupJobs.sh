#!/usr/bin/env bash
# What scripts/setup.sh would put in place for each job, as its --print lists it:
# the Linux build alone brings no Windows toolchain, no Wine, no packaging or
# test tools; each option adds its job's packages and steps; --all is every job.
#   SetupJobs.sh <source folder>
set -uo pipefail
setup="$1/scripts/setup.sh"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The words of the "<job>: packages:" and "<job>: steps:" lines of a --print.
listed() { sed -n "s/^[a-z]*: $1: //p" | tr ' ' '\n' | grep -v '^none$' | sort -u; }

# options | jobs listed | packages that must be there | packages and steps that must not
cases=(
    "|build|build-essential cmake libjack-jackd2-dev fonts-dejavu-core|wine64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis lintian jalv valgrind libgtest-dev step:windows step:vst3sdk"
    "--tests|build tests|libgtest-dev libbenchmark-dev xvfb jalv valgrind|wine64 g++-mingw-w64-x86-64-posix nsis step:windows"
    "--windows|build windows|g++-mingw-w64-x86-64-posix wine64 step:windows step:vst3sdk|nsis libgtest-dev"
    "--packaging|build packaging|nsis lintian zip|wine64 g++-mingw-w64-x86-64-posix libgtest-dev step:windows step:vst3sdk"
    "--all|build packaging tests windows|build-essential libgtest-dev wine64 nsis step:juce step:vst3sdk step:windows|"
    "--windows --tests|build tests windows|wine64 libgtest-dev|nsis"
)
for row in "${cases[@]}"; do
    IFS='|' read -r options jobs present absent <<< "$row"
    # shellcheck disable=SC2086 # the options are words
    out="$(bash "$setup" $options --print)" || { fail "setup.sh $options --print failed"; continue; }
    gotJobs="$(sed -n 's/^\([a-z]*\): packages: .*/\1/p' <<< "$out" | sort | tr '\n' ' ')"
    [ "$gotJobs" = "$(tr ' ' '\n' <<< "$jobs" | sort | tr '\n' ' ')" ] || fail "setup.sh $options: jobs '$gotJobs', not '$jobs'"
    words="$( { listed packages <<< "$out"; listed steps <<< "$out" | sed 's/^/step:/'; } | sort -u)"
    for w in $present; do grep -qx -- "$w" <<< "$words" || fail "setup.sh $options: $w missing"; done
    for w in $absent; do ! grep -qx -- "$w" <<< "$words" || fail "setup.sh $options: $w is there"; done
done

bash "$setup" --no-such-job --print > /dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown option is not refused"

[ "$failures" -eq 0 ] || exit 1
echo "every job lists what it needs and nothing of the others"
