# Sourced by the setup scripts: where the prerequisites go, and the private apt
# trees they fetch sources with, at the mirror the machine's apt configuration
# already uses (the system's own lists and sources stay untouched).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
deps="$root/.deps"

sudoIfNeeded() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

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

# The private tree in .deps/apt, which knows only trixie's source index (JUCE
# and the VST3 SDK): its options in aptOpts, its index read on first use.
aptDir="$deps/apt"
mapfile -t aptOpts < <(privateAptOptions "$aptDir")
privateAptReady=0
preparePrivateApt()
{
    [ "$privateAptReady" -eq 1 ] && return
    echo "deb-src $(debianMirror) trixie main" > "$aptDir/sources.list"
    apt-get "${aptOpts[@]}" -qq update
    privateAptReady=1
}
