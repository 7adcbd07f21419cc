#!/usr/bin/env bash
# The Linux tarball: with no install of its own, --uninstall removes nothing
# (not even a copy by hand where it would install) and says where it looked;
# the manual lies beside the unpacked app, which names it, as the installed one
# names the installed manual;
# install.sh puts the bundles and programs into a throwaway home and names a
# copy already installed elsewhere (/usr/local/lib/vst3, in a mount namespace
# of the test's own), the JUCE host tests pass against the installed bundles,
# the installed renderer finds its bundle by default, a second install leaves
# one copy, and --uninstall, with XDG_DATA_HOME other than at the install,
# leaves the home exactly as it was (a file of the user's in ~/.vst3 and the
# folders that were there before stay). The factory presets go where VST3 hosts
# and the app look (~/.vst3/presets/DAVU/The Orvanti, ~/.local/share/the-orvanti/presets),
# and a preset the user saved beside them survives a second install and the
# uninstall, with its folder.
#   LinuxTarball.sh <dist> <work> <host test programs...>
set -euo pipefail
dist="$1" work="$2"
shift 2
tarball="$(ls "$dist"/the-orvanti-*-linux-x86_64.tar.gz)"
rm -rf "$work" && mkdir -p "$work/home/.vst3"
tar -C "$work" -xzf "$tarball"
unpacked="$work/$(basename "$tarball" .tar.gz)"
checkManual="$(dirname "${BASH_SOURCE[0]}")/CheckManual.sh"
bash "$checkManual" "$unpacked/bin/manual.html" "$unpacked/bin/the-orvanti"
export HOME="$work/home"
unset XDG_DATA_HOME
echo "a file of the user's" > "$HOME/.vst3/notes.txt"
# ~/.cache is the desktop libraries' (dconf), not the installer's.
snapshot() { (cd "$HOME" && find . -path ./.cache -prune -o -printf '%y %m %s %p\n' | sort); }

# A copy by hand (as scripts/build.sh makes) and no list: nothing is removed.
cp -R "$unpacked/The Orvanti.vst3" "$HOME/.vst3/"
byHand="$(snapshot)"
if "$unpacked/install.sh" --uninstall 2> "$work/no-list.txt"; then echo "--uninstall without a list succeeded" >&2; exit 1; fi
cat "$work/no-list.txt"
grep -qF "$HOME/.local/share/the-orvanti/installed-files" "$work/no-list.txt" || { echo "--uninstall did not say where it looked" >&2; exit 1; }
grep -qF "$HOME/.vst3/The Orvanti.vst3" "$work/no-list.txt" || { echo "--uninstall did not name the copy it found" >&2; exit 1; }
[ "$(snapshot)" = "$byHand" ] || { echo "--uninstall without a list changed the home:" >&2; diff <(echo "$byHand") <(snapshot) >&2; exit 1; }
rm -rf "$HOME/.vst3/The Orvanti.vst3"
before="$(snapshot)"

# Another copy in /usr/local/lib/vst3, on a tmpfs that only this install sees.
export XDG_DATA_HOME="$HOME/data at install"
elsewhere="/usr/local/lib/vst3/The Orvanti.vst3"
if unshare -rm true 2>/dev/null; then
    # shellcheck disable=SC2016 # the inner shell's arguments
    unshare -rm sh -c 'mount -t tmpfs orvanti-test /usr/local/lib && mkdir -p "$(dirname "$2")" && cp -R "$1/The Orvanti.vst3" "$2" && exec "$1/install.sh"' \
        sh "$unpacked" "$elsewhere" | tee "$work/install.txt"
    { grep -qxF "  $elsewhere" "$work/install.txt" && grep -qF 'keep one copy' "$work/install.txt"; } ||
        { echo "install.sh did not name the other copy in $elsewhere" >&2; exit 1; }
else
    echo "skipped: the note of another copy (unshare -rm, which puts one in $elsewhere for this test alone, is not permitted here)"
    "$unpacked/install.sh"
fi
for f in ".vst3/The Orvanti.vst3/Contents/x86_64-linux/The Orvanti.so" ".lv2/The Orvanti.lv2/manifest.ttl" \
         .local/bin/orvanti-render .local/bin/the-orvanti; do
    [ -e "$HOME/$f" ] || { echo "install.sh did not install ~/$f" >&2; exit 1; }
done
bash "$checkManual" "$HOME/.local/share/doc/the-orvanti/manual.html" "$HOME/.local/bin/the-orvanti"
"$HOME/.local/bin/orvanti-render" --demo --demo-bars 1 "$work/demo.wav" # finds ~/.vst3's bundle by default
vst3Presets="$HOME/.vst3/presets/DAVU/The Orvanti"
diff -r "$unpacked/VST3 presets/DAVU/The Orvanti" "$vst3Presets" || { echo "install.sh did not install the VST3 presets into $vst3Presets" >&2; exit 1; }
diff -r "$unpacked/bin/presets" "$HOME/.local/share/the-orvanti/presets" || { echo "install.sh did not install the app's presets" >&2; exit 1; }
[ "$(find "$vst3Presets" -name '*.vstpreset' | wc -l)" -ge 12 ] || { echo "too few VST3 presets in $vst3Presets" >&2; exit 1; }
# The host tests in a home of their own, which they may write to.
mkdir -p "$work/test-home"
export ORVANTI_TEST_VST3_BUNDLE="$HOME/.vst3/The Orvanti.vst3" ORVANTI_TEST_LV2_BUNDLE="$HOME/.lv2/The Orvanti.lv2"
for program in "$@"; do HOME="$work/test-home" "$program" --gtest_brief=1; done

# A preset of the user's, saved by a host beside the factory presets.
echo "the user's own" > "$vst3Presets/My Chop.vstpreset"
once="$(snapshot)"
"$unpacked/install.sh"
[ "$(snapshot)" = "$once" ] || { echo "a second install changed the home:" >&2; diff <(echo "$once") <(snapshot) >&2; exit 1; }

XDG_DATA_HOME="$HOME/data at uninstall" "$unpacked/install.sh" --uninstall
[ "$(find "$HOME/.vst3/presets" -type f)" = "$vst3Presets/My Chop.vstpreset" ] ||
    { echo "--uninstall did not keep the user's preset alone in ~/.vst3/presets:" >&2; find "$HOME/.vst3/presets" >&2; exit 1; }
rm -r "$HOME/.vst3/presets"
after="$(snapshot)"
if [ "$after" != "$before" ]; then
    echo "--uninstall left the home changed:" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    exit 1
fi
