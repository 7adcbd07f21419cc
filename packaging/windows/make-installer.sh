#!/usr/bin/env bash
# Makes the Windows installer (installer.nsi) of one bundle folder and its presets:
#   make-installer.sh <The Orvanti.vst3> <presets folder> <version> <LICENSE.txt> <THIRD-PARTY.md> <out.exe> [<manual.html>]
# The licence and the list are given with Windows line ends. The uninstaller
# removes exactly this bundle's files, then its folders, deepest first, and
# these presets by name, then their folders if nothing else is left in them.
# The manual, when given, goes beside the uninstaller with a Start-menu
# shortcut to it. The icon is packaging/the-orvanti.svg, rendered into a
# Windows .ico here.
set -euo pipefail
bundle="$(cd "$1" && pwd)" presets="$(cd "$2" && pwd)" version="$3" licence="$4" thirdParty="$5" out="$6" manual="${7:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# An .ico of PNG images: a header, one 16-byte entry per image (a width or
# height of 256 is written 0), then the images.
byte() { printf '%b' "\\x$(printf %02x "$(($1 & 255))")"; }
le16() { byte "$1"; byte "$(($1 >> 8))"; }
le32() { le16 "$(($1 & 65535))"; le16 "$(($1 >> 16))"; }
sizes=(16 24 32 48 64 256)
offset=$((6 + 16 * ${#sizes[@]}))
for size in "${sizes[@]}"; do
    rsvg-convert -w "$size" -h "$size" "$here/../the-orvanti.svg" -o "$work/icon-$size.png"
done
{
    le16 0; le16 1; le16 "${#sizes[@]}"
    for size in "${sizes[@]}"; do
        bytes="$(stat -c %s "$work/icon-$size.png")"
        byte "$size"; byte "$size"; byte 0; byte 0; le16 1; le16 32; le32 "$bytes"; le32 "$offset"
        offset=$((offset + bytes))
    done
    for size in "${sizes[@]}"; do cat "$work/icon-$size.png"; done
} > "$work/the-orvanti.ico"
files="$work/uninstall-files.nsh"
# shellcheck disable=SC2016 # $COMMONFILES64 is NSIS's, not the shell's
(
    cd "$bundle"
    find . -type f | LC_ALL=C sort | sed -e 's|^\./||' -e 's|/|\\|g' -e 's|.*|    Delete "$COMMONFILES64\\VST3\\The Orvanti.vst3\\&"|'
    find . -mindepth 1 -type d | LC_ALL=C sort -r | sed -e 's|^\./||' -e 's|/|\\|g' -e 's|.*|    RMDir "$COMMONFILES64\\VST3\\The Orvanti.vst3\\&"|'
    echo '    RMDir "$COMMONFILES64\VST3\The Orvanti.vst3"'
    cd "$presets"
    find . -maxdepth 1 -name '*.vstpreset' | LC_ALL=C sort | sed -e 's|^\./||' -e 's|.*|    Delete "${PRESETS_DIR}\\&"|'
    printf '    RMDir "%s"\n' '${PRESETS_DIR}' '$APPDATA\VST3 Presets\${PUBLISHER}' '$APPDATA\VST3 Presets'
) > "$files"
# The bytes of the bundle's files and the presets, rounded up to KiB (du would add its folders').
sizeKiB="$( (find "$bundle" -type f -printf '%s\n' && find "$presets" -maxdepth 1 -name '*.vstpreset' -printf '%s\n') |
    awk '{ s += $1 } END { print int((s + 1023) / 1024) }')"
withManual=()
[ -z "$manual" ] || withManual=(-DMANUAL="$(cd "$(dirname "$manual")" && pwd)/$(basename "$manual")")
makensis -V2 -NOCD -DVERSION="$version" -DBUNDLE="$bundle" -DPRESETS="$presets" -DLICENSE="$licence" -DTHIRD_PARTY="$thirdParty" \
    -DSIZE_KB="$sizeKiB" -DFILES="$files" -DICON="$work/the-orvanti.ico" -DOUTFILE="$out" \
    "${withManual[@]}" "$here/installer.nsi" >/dev/null
