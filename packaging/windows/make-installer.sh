#!/usr/bin/env bash
# Makes the Windows installer (installer.nsi) of one bundle folder:
#   make-installer.sh <The Orvanti.vst3> <version> <LICENSE.txt> <THIRD-PARTY.md> <out.exe>
# The licence and the list are given with Windows line ends. The uninstaller
# removes exactly this bundle's files, then its folders, deepest first.
set -euo pipefail
bundle="$(cd "$1" && pwd)" version="$2" licence="$3" thirdParty="$4" out="$5"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
files="$work/uninstall-files.nsh"
# shellcheck disable=SC2016 # $COMMONFILES64 is NSIS's, not the shell's
(
    cd "$bundle"
    find . -type f | LC_ALL=C sort | sed -e 's|^\./||' -e 's|/|\\|g' -e 's|.*|    Delete "$COMMONFILES64\\VST3\\The Orvanti.vst3\\&"|'
    find . -mindepth 1 -type d | LC_ALL=C sort -r | sed -e 's|^\./||' -e 's|/|\\|g' -e 's|.*|    RMDir "$COMMONFILES64\\VST3\\The Orvanti.vst3\\&"|'
    echo '    RMDir "$COMMONFILES64\VST3\The Orvanti.vst3"'
) > "$files"
sizeKiB="$(du -sk --apparent-size "$bundle" | cut -f1)"
makensis -V2 -NOCD -DVERSION="$version" -DBUNDLE="$bundle" -DLICENSE="$licence" -DTHIRD_PARTY="$thirdParty" \
    -DSIZE_KB="$sizeKiB" -DFILES="$files" -DOUTFILE="$out" "$(dirname "${BASH_SOURCE[0]}")/installer.nsi" >/dev/null
