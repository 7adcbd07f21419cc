#!/usr/bin/env bash
# The Linux tarball: install.sh puts the bundles and programs into a throwaway
# home, the JUCE host tests pass against the installed bundles, the installed
# renderer finds its bundle by default, a second install leaves one copy, and
# --uninstall leaves the home exactly as it was (a file of the user's in ~/.vst3
# and the folders that were there before stay).
#   LinuxTarball.sh <dist> <work> <host test programs...>
set -euo pipefail
dist="$1" work="$2"
shift 2
tarball="$(ls "$dist"/the-orvanti-*-linux-x86_64.tar.gz)"
rm -rf "$work" && mkdir -p "$work/home/.vst3"
tar -C "$work" -xzf "$tarball"
unpacked="$work/$(basename "$tarball" .tar.gz)"
export HOME="$work/home"
unset XDG_DATA_HOME
echo "a file of the user's" > "$HOME/.vst3/notes.txt"
# ~/.cache is the desktop libraries' (dconf), not the installer's.
snapshot() { (cd "$HOME" && find . -path ./.cache -prune -o -printf '%y %m %s %p\n' | sort); }
before="$(snapshot)"

"$unpacked/install.sh"
for f in ".vst3/The Orvanti.vst3/Contents/x86_64-linux/The Orvanti.so" ".lv2/The Orvanti.lv2/manifest.ttl" \
         .local/bin/orvanti-render .local/bin/the-orvanti; do
    [ -e "$HOME/$f" ] || { echo "install.sh did not install ~/$f" >&2; exit 1; }
done
"$HOME/.local/bin/orvanti-render" --demo --demo-bars 1 "$work/demo.wav" # finds ~/.vst3's bundle by default
# The host tests in a home of their own, which they may write to.
mkdir -p "$work/test-home"
export ORVANTI_TEST_VST3_BUNDLE="$HOME/.vst3/The Orvanti.vst3" ORVANTI_TEST_LV2_BUNDLE="$HOME/.lv2/The Orvanti.lv2"
for program in "$@"; do HOME="$work/test-home" "$program" --gtest_brief=1; done

once="$(snapshot)"
"$unpacked/install.sh"
[ "$(snapshot)" = "$once" ] || { echo "a second install changed the home:" >&2; diff <(echo "$once") <(snapshot) >&2; exit 1; }

"$unpacked/install.sh" --uninstall
after="$(snapshot)"
if [ "$after" != "$before" ]; then
    echo "--uninstall left the home changed:" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    exit 1
fi
