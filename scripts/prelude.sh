# Sourced by the entry-point scripts (build.sh, test.sh, build-windows.sh,
# editor-snapshot.sh), with the setup.sh options of the jobs the script needs:
# works from the checkout's root, puts those prerequisites in place once for a
# script and the scripts it runs (its jobs cover theirs),
# lets ccache serve clones in other folders too (paths relative to the
# checkout), and says how many compile jobs this machine takes.
root="$(cd "$(dirname "${BASH_SOURCE[1]}")/.." && pwd)"
cd "$root"

if [ "${ORVANTI_SETUP_DONE:-}" != "$root" ]; then
    bash scripts/setup.sh "$@"
    export ORVANTI_SETUP_DONE="$root"
fi

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

# JUCE's translation units need up to ~1.5 GB each (more under the sanitizers),
# so the job count follows the memory as well as the cores. ORVANTI_BUILD_JOBS,
# when set, caps it (for machines shared by several builds).
orvantiBuildJobs()
{
    local cores memGiB perJob="${1:-2}"
    cores="$(nproc)"
    memGiB="$(awk '/MemTotal/ { printf "%d", $2 / 1048576 }' /proc/meminfo)"
    local byMemory=$(( memGiB / perJob ))
    [ "$byMemory" -ge 1 ] || byMemory=1
    local jobs=$(( cores < byMemory ? cores : byMemory ))
    if [ -n "${ORVANTI_BUILD_JOBS:-}" ] && [ "$ORVANTI_BUILD_JOBS" -lt "$jobs" ]; then jobs="$ORVANTI_BUILD_JOBS"; fi
    echo "$jobs"
}
