#!/usr/bin/env bash
# Installs those of the given Debian 12 packages that are missing (the jobs'
# lists are in jobs.sh); with --missing first, only prints their names.
#   packages.sh [--missing] package...
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

listOnly=0
if [ "${1:-}" = --missing ]; then listOnly=1; shift; fi

missing=()
for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "$listOnly" -eq 1 ]; then
    echo "${missing[*]}"
elif [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    sudoIfNeeded apt-get update -qq
    sudoIfNeeded env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
