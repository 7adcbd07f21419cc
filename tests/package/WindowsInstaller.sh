#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of this test's own (its server
# started and stopped here): over an older version, whose files it replaces
# (one that this version lacks is gone), /S installs the bundle into the 64-bit Common
# Files VST3 folder and writes the uninstall key (64-bit view); the Windows
# host renders the same bits through the installed copy as through the build
# tree's; the manual lies beside the uninstaller, with a shortcut in every user's
# Start menu; the key's EstimatedSize counts every installed file; a second install
# leaves one copy; /S uninstall removes the bundle, the uninstaller, the manual,
# its shortcut and the key,
# keeps a file of the user's beside the bundle, and changes nothing else. Over a
# newer version, /S exits with ERROR_DOWNGRADE (1638) and changes nothing.
# The factory presets: the build's go into ProgramData\VST3 Presets\DAVU\The Orvanti
# (an older release's preset that this one lacks is gone), and the uninstall
# removes them but for a preset the user saved there. The zip holds the same
# presets in that folder's name and its README says where to copy them.
#   WindowsInstaller.sh <source> <dist> <work> <wine-run.sh> <orvanti-cross-host.exe> <build's module>
#                       <Linux orvanti-cross-host> <build's .vstpreset folder>
set -euo pipefail
source="$1" dist="$2" work="$3" wine="$4" windowsHost="$5" builtModule="$6" linuxHost="$7" builtPresets="$8"
setup="$(ls "$dist"/TheOrvanti-*-windows-x64-setup.exe)"
version="$(basename "$setup" | sed 's/^TheOrvanti-\(.*\)-windows-x64-setup.exe$/\1/')"
for f in "$windowsHost" "$builtModule"; do
    [ -e "$f" ] || { echo "$f is missing: build the Windows module (scripts/build-windows.sh)" >&2; exit 1; }
done
rm -rf "$work" && mkdir -p "$work"

zip="$(ls "$dist"/TheOrvanti-*-windows-x64.zip)"
unzip -q "$zip" -d "$work/zip"
diff -r "$builtPresets" "$work/zip/$(basename "$zip" .zip)/VST3 Presets/DAVU/The Orvanti" || { echo "the zip lacks the build's presets" >&2; exit 1; }
grep -qF 'C:\ProgramData\VST3 Presets\DAVU' "$work/zip/$(basename "$zip" .zip)/README.txt" || { echo "the zip's README.txt does not say where the presets go" >&2; exit 1; }

export WINEPREFIX="$work/prefix"
trap '"$wine" --stop' EXIT
"$wine" --init >/dev/null 2>&1

drive="$WINEPREFIX/drive_c"
vst3="$drive/Program Files/Common Files/VST3"
presets="$drive/ProgramData/VST3 Presets/DAVU/The Orvanti"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\The Orvanti'
mkdir -p "$vst3"
echo "a file of the user's" > "$vst3/notes.txt"
# Wine's own folders (Temp, the registry files) change on their own.
snapshot() { (cd "$drive" && find . -path ./windows -prune -o -path './users/*/AppData' -prune -o -path './users/*/Temp' -prune -o -printf '%y %s %p\n' | sort); }
waitForWine() { /usr/lib/wine/wineserver -w; }
before="$(snapshot)"

# An older release, whose bundle had a file and whose presets a preset that this one has not.
older="$work/older/The Orvanti.vst3"
mkdir -p "$(dirname "$older")"
cp -R "$(dirname "$(dirname "$(dirname "$builtModule")")")" "$older"
echo "retired" > "$older/Contents/Resources/retired.txt"
cp -R "$builtPresets" "$work/older/presets"
echo "retired" > "$work/older/presets/Retired.vstpreset"
sed 's/\r*$/\r/' "$source/LICENSE" > "$work/older/LICENSE.txt"
bash "$source/packaging/windows/make-installer.sh" "$older" "$work/older/presets" 1.9.0 "$work/older/LICENSE.txt" "$work/older/LICENSE.txt" "$work/older/setup.exe"
"$wine" "$work/older/setup.exe" /S
waitForWine
{ [ -f "$vst3/The Orvanti.vst3/Contents/Resources/retired.txt" ] && [ -f "$presets/Retired.vstpreset" ]; } || { echo "the older release did not install" >&2; exit 1; }

"$wine" "$setup" /S
waitForWine
[ ! -e "$vst3/The Orvanti.vst3/Contents/Resources/retired.txt" ] || { echo "the upgrade kept the older release's file" >&2; exit 1; }
diff -r "$builtPresets" "$presets" || { echo "the installed presets are not the build's (an older one kept?)" >&2; exit 1; }
module="$vst3/The Orvanti.vst3/Contents/x86_64-win/The Orvanti.vst3"
cmp "$builtModule" "$module" || { echo "the installed module is not the build's" >&2; exit 1; }
[ -f "$vst3/The Orvanti.vst3/Contents/Resources/moduleinfo.json" ]
[ -f "$drive/Program Files/DAVU/The Orvanti/LICENSE.txt" ] && [ -f "$drive/Program Files/DAVU/The Orvanti/THIRD-PARTY.md" ]
# The manual beside them, and every user's Start menu has a shortcut to it.
bash "$(dirname "${BASH_SOURCE[0]}")/CheckManual.sh" "$drive/Program Files/DAVU/The Orvanti/manual.html"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/The Orvanti manual.lnk"
[ -f "$shortcut" ] || { echo "no Start-menu shortcut to the manual: $shortcut" >&2; exit 1; }
grep -qaF 'manual.html' "$shortcut" || { echo "the Start-menu shortcut does not lead to manual.html" >&2; exit 1; }
[ ! -e "$drive/Program Files (x86)/Common Files/VST3/The Orvanti.vst3" ]

fields="$("$wine" reg query "$key" /reg:64 | tr -d '\r')"
echo "$fields"
expect() { echo "$fields" | grep -Eq "^ +$1 +$2 +$3\$" || { echo "uninstall key: $1 is not $3" >&2; exit 1; }; }
expect DisplayName REG_SZ 'The Orvanti'
expect DisplayVersion REG_SZ "$version"
expect Publisher REG_SZ DAVU
expect UninstallString REG_SZ '"C:\\Program Files\\DAVU\\The Orvanti\\uninstall.exe"'
expect QuietUninstallString REG_SZ '"C:\\Program Files\\DAVU\\The Orvanti\\uninstall.exe" /S'
expect DisplayIcon REG_SZ '"C:\\Program Files\\DAVU\\The Orvanti\\uninstall.exe",0'
# Within 1 KiB of the bytes installed (the bundle, the presets, the licences, the uninstaller).
installedBytes="$(find "$vst3/The Orvanti.vst3" "$presets" "$drive/Program Files/DAVU/The Orvanti" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')"
estimated="$(echo "$fields" | awk '$1 == "EstimatedSize" { print $3 }')"
if [ $((estimated * 1024 - installedBytes)) -gt 1024 ] || [ $((installedBytes - estimated * 1024)) -gt 1024 ]; then
    echo "uninstall key: EstimatedSize is $((estimated)) KiB, the installed files have $installedBytes bytes" >&2
    exit 1
fi
if "$wine" reg query "$key" /reg:32 >/dev/null 2>&1; then echo "the key is in the 32-bit view" >&2; exit 1; fi

# The same host and case renders through the installed copy and through the build's.
"$wine" "$windowsHost" render 'C:\Program Files\Common Files\VST3\The Orvanti.vst3\Contents\x86_64-win\The Orvanti.vst3' \
    host-playing-128 "$work/installed.f32"
"$wine" "$windowsHost" render "$builtModule" host-playing-128 "$work/built.f32"
"$linuxHost" compare "$work/installed.f32" "$work/built.f32"

# A preset the user saved beside the factory presets.
echo "the user's own" > "$presets/My Chop.vstpreset"
installed="$(snapshot)"
"$wine" "$setup" /S
waitForWine
[ "$(snapshot)" = "$installed" ] || { echo "a second install changed the files:" >&2; diff <(echo "$installed") <(snapshot) >&2; exit 1; }

"$wine" 'C:\Program Files\DAVU\The Orvanti\uninstall.exe' /S
waitForWine
if "$wine" reg query "$key" /reg:64 >/dev/null 2>&1; then echo "the uninstall key is still there" >&2; exit 1; fi
[ "$(find "$drive/ProgramData/VST3 Presets" -type f)" = "$presets/My Chop.vstpreset" ] ||
    { echo "the uninstall did not keep the user's preset alone:" >&2; find "$drive/ProgramData/VST3 Presets" >&2; exit 1; }
rm -r "$drive/ProgramData/VST3 Presets"
after="$(snapshot)"
if [ "$after" != "$before" ]; then
    echo "the uninstall left the files changed:" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    exit 1
fi

# A newer release installed: this one, with /S, exits with ERROR_DOWNGRADE and
# leaves the newer one's files and key as they were.
newerVersion="$((${version%%.*} + 1)).0.0"
newer="$work/newer/The Orvanti.vst3"
mkdir -p "$(dirname "$newer")"
cp -R "$(dirname "$(dirname "$(dirname "$builtModule")")")" "$newer"
echo "newer" > "$newer/Contents/Resources/newer.txt"
bash "$source/packaging/windows/make-installer.sh" "$newer" "$builtPresets" "$newerVersion" "$work/older/LICENSE.txt" "$work/older/LICENSE.txt" "$work/newer/setup.exe"
"$wine" "$work/newer/setup.exe" /S
waitForWine
newerFiles="$(snapshot)" newerKey="$("$wine" reg query "$key" /reg:64)"
echo "$newerKey" | grep -q "DisplayVersion.*$newerVersion" || { echo "the newer release did not install" >&2; exit 1; }
status=0
"$wine" "$setup" /S || status=$?
waitForWine
# Wine hands the shell the exit code's low byte, as Unix keeps it.
[ "$status" -eq $((1638 & 255)) ] || { echo "over $newerVersion, the $version installer exited with $status, not 1638 (& 255)" >&2; exit 1; }
[ "$(snapshot)" = "$newerFiles" ] || { echo "the refused install changed the files:" >&2; diff <(echo "$newerFiles") <(snapshot) >&2; exit 1; }
[ "$("$wine" reg query "$key" /reg:64)" = "$newerKey" ] || { echo "the refused install changed the uninstall key" >&2; exit 1; }
