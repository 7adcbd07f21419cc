#!/bin/sh
# Installs The Orvanti from this folder, or removes it again:
#   ./install.sh                  for you: ~/.vst3, ~/.lv2 and ~/.local/bin (presets:
#                                 ~/.vst3/presets, ~/.local/share/the-orvanti; the manual:
#                                 ~/.local/share/doc/the-orvanti)
#   sudo ./install.sh --system    for everyone: /usr/local/lib/vst3, /usr/local/lib/lv2, /usr/local/bin
#                                 (presets: /usr/local/share/vst3/presets, /usr/local/share/the-orvanti;
#                                 the manual: /usr/local/share/doc/the-orvanti)
#   ./install.sh --uninstall      (with --system too, for the system-wide copy)
# An install over an earlier one replaces it. It keeps a list of what it made
# (files and folders) so that --uninstall removes exactly that, and nothing
# without the list: folders it did not make, and files of yours, stay.
set -eu

here="$(cd "$(dirname "$0")" && pwd)"
system=0
uninstall=0
for argument in "$@"; do
    case "$argument" in
        --system) system=1 ;;
        --uninstall) uninstall=1 ;;
        -h|--help) sed -n '2,12s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "install.sh: unknown option $argument (see --help)" >&2; exit 2 ;;
    esac
done

if [ "$system" -eq 1 ]; then
    vst3Dir=/usr/local/lib/vst3
    lv2Dir=/usr/local/lib/lv2
    binDir=/usr/local/bin
    listDir=/usr/local/share/the-orvanti
    vst3PresetsDir=/usr/local/share/vst3/presets/DAVU
else
    : "${HOME:?install.sh: HOME is not set}"
    vst3Dir="$HOME/.vst3"
    lv2Dir="$HOME/.lv2"
    binDir="$HOME/.local/bin"
    # Not under XDG_DATA_HOME: the uninstall must find the list where the
    # install put it, whatever that variable says then.
    listDir="$HOME/.local/share/the-orvanti"
    vst3PresetsDir="$HOME/.vst3/presets/DAVU"
fi
list="$listDir/installed-files"
items="The Orvanti.vst3|$vst3Dir
The Orvanti.lv2|$lv2Dir
orvanti-render|$binDir
the-orvanti|$binDir
manual.html|$(dirname "$binDir")/share/doc/the-orvanti"
# The presets go in file by file: hosts save a user's own VST3 presets into the
# same folder, and the app's load dialog starts in its presets folder.
presetFolders="VST3 presets/DAVU/The Orvanti|$vst3PresetsDir/The Orvanti
bin/presets|$(dirname "$binDir")/share/the-orvanti/presets"

# Removes a path an install listed; only the names it installs, should the
# list have been edited.
removeInstalled()
{
    case "$1" in
        */"The Orvanti.vst3" | */"The Orvanti.lv2" | */orvanti-render | */the-orvanti | */doc/the-orvanti/manual.html) rm -rf -- "$1" ;;
        */presets/DAVU/"The Orvanti"/*.vstpreset | */the-orvanti/presets/*.orvanti) rm -f -- "$1" ;;
        *) echo "install.sh: $list names $1, which it does not install: kept" >&2 ;;
    esac
}

# Removes what the list names: its files and bundles first, then its folders,
# deepest first, each only if nothing else is left in it.
removeListed()
{
    while IFS= read -r path; do removeInstalled "$path"; done < "$list"
    made="$(sed -n 's/^dir://p' "$list.dirs" 2>/dev/null | sort -r)"
    rm -f -- "$list" "$list.dirs"
    echo "$made" | while IFS= read -r dir; do
        [ -z "$dir" ] || rmdir -- "$dir" 2>/dev/null || true
    done
}

# Makes a folder and its missing parents, noting each one it makes.
makeDir()
{
    [ -d "$1" ] && return 0
    makeDir "$(dirname "$1")"
    mkdir -- "$1"
    echo "dir:$1" >> "$dirs"
}

# Prints the copies of the plug-ins in the folders where hosts look (the same
# list as README's "Install"), but for those this run installs into, unless
# given --all.
copiesElsewhere()
{
    for dir in ${HOME:+"$HOME/.lv2"} /usr/lib/lv2 /usr/local/lib/lv2 ${HOME:+"$HOME/.vst3"} /usr/lib/vst3 /usr/local/lib/vst3; do
        case "$dir" in
            *lv2) path="$dir/The Orvanti.lv2" mine="$lv2Dir" ;;
            *) path="$dir/The Orvanti.vst3" mine="$vst3Dir" ;;
        esac
        { [ "$dir" != "$mine" ] || [ "${1:-}" = --all ]; } && [ -e "$path" ] && echo "  $path"
    done
    return 0
}

if [ "$uninstall" -eq 1 ]; then
    if [ ! -f "$list" ]; then
        echo "install.sh: nothing removed: it removes only what an install listed, and there is no list at $list" >&2
        others="$(copiesElsewhere --all)"
        [ -z "$others" ] || printf 'Copies of The Orvanti that it did not install (remove them the way they came):\n%s\n' "$others" >&2
        exit 1
    fi
    removeListed
    echo "The Orvanti is removed."
    exit 0
fi

for name in "The Orvanti.vst3" "The Orvanti.lv2" bin/orvanti-render bin/the-orvanti bin/presets bin/manual.html "VST3 presets/DAVU/The Orvanti"; do
    [ -e "$here/$name" ] || { echo "install.sh: $here/$name is missing: unpack the whole archive" >&2; exit 1; }
done

# An earlier install is replaced: removing it first leaves none of its files behind.
if [ -f "$list" ]; then
    dirsKept="$(cat "$list.dirs" 2>/dev/null || true)"
    rm -f -- "$list.dirs"
    mv -- "$list" "$list.old"
    while IFS= read -r path; do removeInstalled "$path"; done < "$list.old"
    rm -f -- "$list.old"
else
    dirsKept=""
fi

dirs="$(mktemp)"
trap 'rm -f "$dirs"' EXIT
[ -z "$dirsKept" ] || echo "$dirsKept" > "$dirs"
makeDir "$listDir"
: > "$list"
echo "$items" | while IFS='|' read -r name dir; do
    makeDir "$dir"
    source="$here/$name"
    [ -e "$source" ] || source="$here/bin/$name"
    replaced=""
    [ ! -e "$dir/$name" ] || replaced=" (replaces the copy that was there)"
    rm -rf -- "${dir:?}/$name"
    cp -R -- "$source" "$dir/$name"
    echo "$dir/$name" >> "$list"
    echo "  $dir/$name$replaced"
done
echo "$presetFolders" | while IFS='|' read -r name dir; do
    makeDir "$dir"
    set -- "$here/$name"/*
    for source; do
        cp -- "$source" "$dir/"
        echo "$dir/${source##*/}" >> "$list"
    done
    echo "  $dir/ ($# presets)"
done
cp -- "$dirs" "$list.dirs"
echo "The Orvanti $(cat "$here/VERSION") is installed. Remove it with: $0 --uninstall$([ "$system" -eq 1 ] && echo ' --system')"
echo "The player's manual: $(dirname "$binDir")/share/doc/the-orvanti/manual.html"
case ":$PATH:" in
    *":$binDir:"*) ;;
    *) echo "Note: $binDir is not on your PATH; run the programs as $binDir/the-orvanti and $binDir/orvanti-render." ;;
esac
others="$(copiesElsewhere)"
if [ -n "$others" ]; then
    printf 'Note: another copy of The Orvanti is installed:\n%s\n' "$others"
    echo "Two copies make hosts show the plug-in twice or mix them up: keep one copy."
fi
