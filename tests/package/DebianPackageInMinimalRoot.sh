#!/usr/bin/env bash
# The .deb on a bare Debian 12: in a minimal root made by debootstrap from the
# machine's own Debian 12 sources (its apt configuration), apt installs the
# package from its file with everything it needs (Depends alone: JACK is only
# recommended), the installed app shows its window on a virtual display of the
# test's own, the presets are where hosts and the app look, and apt's removal
# leaves none of the package's paths. Needs root and the archive; elsewhere it
# says why it is skipped (exit 77). The bare root is kept between runs in
# <cache>, and the packages apt fetched beside it.
#   DebianPackageInMinimalRoot.sh <dist> <cache> <work>
set -euo pipefail
dist="$1" cache="$2" work="$3"
deb="$(ls "$dist"/the-orvanti_*_amd64.deb)"
skip() { echo "skipped: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "it needs root (debootstrap, chroot and mounts)"
command -v debootstrap >/dev/null || skip "debootstrap is missing (scripts/setup.sh installs it)"
unshare -m true 2>/dev/null || skip "a mount namespace of its own is not permitted here"
# The machine's Debian 12 sources, main only, for the root's apt as well.
# shellcheck disable=SC2016 # apt's format fields
sources="$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' 2>/dev/null |
    awk '$2 ~ /^bookworm(-updates|-security)?$/ && $3 == "main" { print "deb " $1 " " $2 " main" }' | sort -u)"
mirror="$(echo "$sources" | awk '$3 == "bookworm" { print $2; exit }')"
[ -n "$mirror" ] || skip "the machine's apt configuration has no Debian 12 (bookworm) main source"
# debootstrap fetches through the proxy apt is set to use, if any.
proxy=""
eval "$(apt-config shell proxy Acquire::http::Proxy)"
[ -z "$proxy" ] || [ -n "${http_proxy:-}" ] || export http_proxy="$proxy"
rm -rf "$work" && mkdir -p "$work"
timeout 60 /usr/lib/apt/apt-helper download-file "${mirror%/}/dists/bookworm/Release" "$work/Release" >/dev/null 2>&1 ||
    skip "the machine's Debian 12 mirror (from its apt configuration) cannot be reached"

root="$cache/root"
if [ ! -f "$cache/root.done" ]; then
    rm -rf "$cache" && mkdir -p "$cache"
    echo "debootstrap: a minimal Debian 12 root into $root (kept for later runs)"
    debootstrap --variant=minbase --components=main bookworm "$root" "$mirror" > "$cache/debootstrap.log" 2>&1 ||
        { tail -20 "$cache/debootstrap.log" >&2; echo "debootstrap failed (its log: $cache/debootstrap.log)" >&2; exit 1; }
    touch "$cache/root.done"
fi
system="$work/root"
cp -a "$root" "$system"
echo "$sources" > "$system/etc/apt/sources.list"
cp /etc/resolv.conf "$system/etc/resolv.conf"
cp "$deb" "$system/tmp/"
mkdir -p "$cache/archives/partial" "$system/tmp/.X11-unix"

# A virtual display of the test's own; its socket is bound into the root.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3> "$work/display" 2> "$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
display=":$(cat "$work/display")"

# Inside a mount namespace, whose mounts end with it.
# shellcheck disable=SC2016 # the inner shell's variables
unshare -m bash -euo pipefail -c '
    work="$1" archives="$2" display="$3" deb="/tmp/$(basename "$4")" system="$1/root"
    mount -t proc proc "$system/proc"
    mount --rbind /dev "$system/dev"
    mount --bind "$archives" "$system/var/cache/apt/archives"
    mount --bind /tmp/.X11-unix "$system/tmp/.X11-unix"
    inRoot() { chroot "$system" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"; }
    inRoot apt-get -q update > "$work/apt-update.log" 2>&1 || { cat "$work/apt-update.log" >&2; exit 1; }
    inRoot apt-get -q -y --no-install-recommends install "$deb" > "$work/apt-install.log" 2>&1 ||
        { cat "$work/apt-install.log" >&2; echo "apt could not install the package" >&2; exit 1; }
    echo "apt installed the package from its file, setting up $(grep -c "^Setting up " "$work/apt-install.log") packages"
    inRoot dpkg -L the-orvanti > "$work/paths"
    for f in "/usr/share/vst3/presets/DAVU/The Orvanti/Gallop.vstpreset" /usr/share/the-orvanti/presets/Gallop.orvanti \
             "/usr/lib/vst3/The Orvanti.vst3/Contents/x86_64-linux/The Orvanti.so" "/usr/lib/lv2/The Orvanti.lv2/manifest.ttl"; do
        [ -f "$system$f" ] || { echo "the installed package lacks $f" >&2; exit 1; }
    done
    for program in the-orvanti orvanti-render; do
        missing="$(inRoot ldd "/usr/bin/$program" | grep "not found" || true)"
        [ -z "$missing" ] || { echo "/usr/bin/$program: $missing" >&2; exit 1; }
    done

    # (not through inRoot: the app must be the process whose window is looked for)
    chroot "$system" env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="$display" the-orvanti > "$work/app.log" 2>&1 &
    app=$!
    window="$(DISPLAY="$display" timeout 30 xdotool search --sync --onlyvisible --pid "$app" --name "^The Orvanti\$" | head -1 || true)"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    [ -n "$window" ] || { cat "$work/app.log" >&2; echo "the installed app showed no window" >&2; exit 1; }
    echo "the installed app showed its window"

    inRoot apt-get -q -y remove the-orvanti > "$work/apt-remove.log" 2>&1 || { cat "$work/apt-remove.log" >&2; exit 1; }
    # Of its paths, only folders that still hold other files may stay.
    left="$(while IFS= read -r path; do
        [ -e "$system$path" ] || continue
        [ -d "$system$path" ] && [ -n "$(ls -A "$system$path")" ] && continue
        echo "$path"
    done < "$work/paths")"
    [ -z "$left" ] || { echo "apt remove left:" >&2; echo "$left" >&2; exit 1; }
    for folder in /usr/share/vst3/presets/DAVU /usr/share/the-orvanti; do
        [ ! -e "$system$folder" ] || { echo "apt remove left $folder" >&2; exit 1; }
    done
    echo "apt removed every path of the package"
' bash "$work" "$cache/archives" "$display" "$deb"
rm -rf "$system"
