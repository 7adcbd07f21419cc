# Sourced by the build scripts: how many compile jobs this machine can take.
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
