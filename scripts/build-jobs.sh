# Sourced by the build scripts: how many compile jobs this machine can take.
# JUCE's translation units need up to ~1.5 GB each (more under the sanitizers),
# so the job count follows the memory as well as the cores.
orvantiBuildJobs()
{
    local cores memGiB perJob="${1:-2}"
    cores="$(nproc)"
    memGiB="$(awk '/MemTotal/ { printf "%d", $2 / 1048576 }' /proc/meminfo)"
    local byMemory=$(( memGiB / perJob ))
    [ "$byMemory" -ge 1 ] || byMemory=1
    echo $(( cores < byMemory ? cores : byMemory ))
}
