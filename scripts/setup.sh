#!/usr/bin/env bash
# Puts in place what a job needs on Debian 12, as scripts/setup/jobs.sh lists it:
# Debian packages, then steps of scripts/setup/ (JUCE 8 with the project's
# patches, the VST3 SDK sources for Steinberg's validator, the Windows
# prerequisites), all fetched under .deps/, without touching the machine's apt
# configuration. Idempotent: a second run does nothing that is already done.
#   setup.sh                the Linux build alone (scripts/build.sh)
#   setup.sh --tests        and its tests, the sanitizer build and the benchmarks
#   setup.sh --windows      and the Windows build and its tests under Wine
#   setup.sh --packaging    and the release files (scripts/package.sh)
#   setup.sh --all          every job (scripts/test.sh)
#   --print                 lists what the jobs hold and what is missing, and changes nothing
set -euo pipefail

setup="$(dirname "${BASH_SOURCE[0]}")/setup"
source "$setup/jobs.sh"

allJobs=(build tests windows packaging)
jobs=(build)
print=0
for option in "$@"; do
    case "$option" in
        --tests | --windows | --packaging) jobs+=("${option#--}") ;;
        --all) jobs=("${allJobs[@]}") ;;
        --print) print=1 ;;
        *) echo "usage: setup.sh [--tests] [--windows] [--packaging] [--all] [--print]" >&2; exit 2 ;;
    esac
done

# Each job once, in the order of allJobs; each step once, in the order first named.
packages=()
steps=()
for job in "${allJobs[@]}"; do
    [[ " ${jobs[*]} " == *" $job "* ]] || continue
    declare -n jobPackages="${job}Packages" jobSteps="${job}Steps"
    packages+=("${jobPackages[@]}")
    for step in "${jobSteps[@]}"; do
        [[ " ${steps[*]} " == *" $step "* ]] || steps+=("$step")
    done
    if [ "$print" -eq 1 ]; then
        echo "$job: packages: ${jobPackages[*]}"
        echo "$job: steps: ${jobSteps[*]:-none}"
    fi
    unset -n jobPackages jobSteps
done

if [ "$print" -eq 1 ]; then
    missing="$(bash "$setup/packages.sh" --missing "${packages[@]}")"
    echo "missing packages: ${missing:-none}"
    exit 0
fi

bash "$setup/packages.sh" "${packages[@]}"
for step in "${steps[@]}"; do
    bash "$setup/$step.sh"
done
