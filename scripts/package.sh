#!/usr/bin/env bash
# Makes the release files from the Release builds (build/ for Linux, from
# scripts/build.sh or test.sh; build-windows/ from scripts/build-windows.sh)
# and the current commit, into dist/ (or --out DIR):
#   TheOrvanti-<v>-windows-x64-setup.exe   NSIS installer (Common Files\VST3, ProgramData\VST3 Presets)
#   TheOrvanti-<v>-windows-x64.zip         the Windows bundle and presets, by hand
#   the-orvanti_<v>_amd64.deb              Debian package
#   the-orvanti-<v>-linux-x86_64.tar.gz    the Linux bundles and programs, with install.sh
#   the-orvanti-<v>-source.tar.gz          the files of HEAD (of this tree, in an unpacked source archive)
#   SHA256SUMS
# Each binary package holds the player's manual, docs/manual.md rendered by pandoc.
# The version is the project's (CMakeLists.txt, through the build's cache).
# Every file time is the commit's time and every archive lists its files in
# name order, so two runs on one commit and one build give the same bytes,
# in a git checkout or in the source archive unpacked.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)"
cd "$root"
out="$root/dist"
linuxBuild="$root/build"
windowsBuild="$root/build-windows"
while [ $# -gt 0 ]; do
    case "$1" in
        --out) out="$(mkdir -p "$2" && cd "$2" && pwd)"; shift 2 ;;
        --linux-build) linuxBuild="$2"; shift 2 ;;
        --windows-build) windowsBuild="$2"; shift 2 ;;
        *) echo "usage: package.sh [--out DIR] [--linux-build DIR] [--windows-build DIR]" >&2; exit 2 ;;
    esac
done

for tool in makensis dpkg-deb dpkg-shlibdeps rsvg-convert zip git pandoc; do
    command -v "$tool" >/dev/null || { echo "package.sh: $tool is missing (scripts/setup.sh --packaging installs it)" >&2; exit 1; }
done

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linuxBuild/CMakeCache.txt" 2>/dev/null || true)"
[ -n "$version" ] || { echo "package.sh: no configured Linux build in $linuxBuild (run scripts/build.sh)" >&2; exit 1; }
windowsVersion="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windowsBuild/CMakeCache.txt" 2>/dev/null || true)"
[ "$windowsVersion" = "$version" ] || { echo "package.sh: the Windows build in $windowsBuild is not of version $version (run scripts/build-windows.sh)" >&2; exit 1; }
windowsDownloads="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$windowsBuild/CMakeCache.txt")/.deps/windows/downloads"

artefacts="$linuxBuild/Orvanti_artefacts/Release"
vst3="$artefacts/VST3/The Orvanti.vst3"
lv2="$artefacts/LV2/The Orvanti.lv2"
app="$artefacts/Standalone/The Orvanti"
render="$linuxBuild/render/orvanti-render"
windowsVst3="$windowsBuild/Orvanti_artefacts/Release/VST3/The Orvanti.vst3"
for f in "$vst3" "$lv2" "$app" "$render" "$windowsVst3"; do
    [ -e "$f" ] || { echo "package.sh: $f is missing (build both Release builds first)" >&2; exit 1; }
done
# The commit's time and ID: from git in a checkout of this tree; in an
# unpacked source archive (which may lie inside another checkout), from
# packaging/source-commit, which git archive fills in (.gitattributes).
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
    fromGit=1
    read -r commitTime commitId < <(git log -1 --format='%ct %H')
    if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
        echo "package.sh: note: the work tree has uncommitted changes; the source archive holds HEAD only" >&2
    fi
else
    fromGit=0
    read -r commitTime commitId < packaging/source-commit || true
    case "$commitTime" in
        "" | *[!0-9]*) echo "package.sh: $root is neither a git checkout nor an unpacked source archive (packaging/source-commit names no commit)" >&2; exit 1 ;;
    esac
fi

export SOURCE_DATE_EPOCH="$commitTime" TZ=UTC LC_ALL=C
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/TheOrvanti-*-windows-x64* "$out"/the-orvanti[-_]* "$out/SHA256SUMS"

# Fixed times and modes on a staged tree: folders and programs 755, the rest 644.
normalise()
{
    find "$1" -type d -exec chmod 755 {} +
    find "$1" -type f -exec chmod 644 {} +
    [ $# -lt 2 ] || chmod 755 "${@:2}"
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
# A tar.gz of one folder of $work, owned by root, in name order.
tarball()
{
    tar -C "$work" --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
        --format=gnu -cf - "$1" | gzip -9n > "$2"
}
# THIRD-PARTY.md, with the exact Debian packages this release was built from:
# the shared libraries that the given Linux binaries link (from the machine's
# installed packages) and what the Windows module links statically (the
# compiler, and the sources scripts/setup.sh fetched into .deps/windows of the
# tree that configured the Windows build, which need not be this one).
# shellcheck disable=SC2016 # Markdown's backquotes, not the shell's
thirdParty()
{
    local lib owner file
    cat THIRD-PARTY.md
    printf '\n## The exact packages of this release\n\nWritten by `scripts/package.sh` when it made this release.\n\n'
    printf 'Linux, the shared libraries linked:\n\n| library | Debian package | source package and version |\n|---|---|---|\n'
    objdump -p "$@" | awk '/NEEDED/ { print $2 }' | sort -u | while read -r lib; do
        owner="$(dpkg -S "x86_64-linux-gnu/$lib" 2>/dev/null | grep -m 1 "/x86_64-linux-gnu/$lib\$" | cut -d: -f1)"
        [ -n "$owner" ] || { echo "package.sh: no Debian package provides $lib" >&2; exit 1; }
        echo "| \`$lib\` | \`$owner\` | $(dpkg-query -W -f='`${source:Package}` ${source:Version}' "$owner") |"
    done
    printf '\nWindows, linked statically:\n\n| Debian package | version |\n|---|---|\n'
    dpkg-query -W -f='| `${source:Package}` (`${Package}`) | ${Version} |\n' g++-mingw-w64-x86-64-posix
    for file in "$windowsDownloads"/*.dsc "$windowsDownloads"/*.deb; do
        [ -e "$file" ] || continue
        basename "$file" | sed -E 's/^([^_]+)_([^_]+)(_[^_]+)?\.(dsc|deb)$/| `\1` | \2 |/'
    done
}

# A text file with Windows line ends.
crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }

# The player's manual as one HTML file, its pictures inside it; its only heading
# of the first level becomes the page's title.
pandoc --from markdown --to html5 --standalone --self-contained --shift-heading-level-by=-1 \
    --resource-path=docs --output "$work/manual.html" docs/manual.md

#------------------------------------------------------------------------------
# Linux: the tarball, then the .deb from the same stripped programs.
linuxName="the-orvanti-$version-linux-x86_64"
tree="$work/$linuxName"
mkdir -p "$tree/bin"
cp -R "$vst3" "$lv2" "$tree/"
cp "$render" "$tree/bin/orvanti-render"
cp "$app" "$tree/bin/the-orvanti"
cp "$work/manual.html" "$tree/bin/"
# The factory presets (the build's presets/): the Standalone's beside the app, the
# VST3's in the folder install.sh copies where hosts look.
presets="$linuxBuild/presets"
cp -R "$presets/standalone" "$tree/bin/presets"
mkdir -p "$tree/VST3 presets/DAVU/The Orvanti"
cp "$presets/vst3/"*.vstpreset "$tree/VST3 presets/DAVU/The Orvanti/"
strip --strip-unneeded -R .comment "$tree/The Orvanti.vst3/Contents/x86_64-linux/The Orvanti.so" "$tree/The Orvanti.lv2/libThe Orvanti.so"
strip -R .comment "$tree/bin/orvanti-render" "$tree/bin/the-orvanti"
cp LICENSE packaging/linux/install.sh "$tree/"
thirdParty "$render" "$app" "$vst3/Contents/x86_64-linux/The Orvanti.so" "$lv2/libThe Orvanti.so" > "$tree/THIRD-PARTY.md"
echo "$version" > "$tree/VERSION"
normalise "$tree" "$tree/install.sh" "$tree/bin/orvanti-render" "$tree/bin/the-orvanti"
tarball "$linuxName" "$out/$linuxName.tar.gz"

deb="$work/deb"
doc="$deb/usr/share/doc/the-orvanti"
mkdir -p "$deb/DEBIAN" "$deb/usr/bin" "$deb/usr/lib/vst3" "$deb/usr/lib/lv2" "$doc" \
    "$deb/usr/share/applications" "$deb/usr/share/man/man1" "$deb/usr/share/icons/hicolor/scalable/apps"
cp -R "$tree/The Orvanti.vst3" "$deb/usr/lib/vst3/"
cp -R "$tree/The Orvanti.lv2" "$deb/usr/lib/lv2/"
cp "$tree/bin/orvanti-render" "$tree/bin/the-orvanti" "$deb/usr/bin/"
mkdir -p "$deb/usr/share/vst3/presets/DAVU" "$deb/usr/share/the-orvanti"
cp -R "$tree/VST3 presets/DAVU/The Orvanti" "$deb/usr/share/vst3/presets/DAVU/"
cp -R "$tree/bin/presets" "$deb/usr/share/the-orvanti/presets"
cp packaging/linux/the-orvanti.desktop "$deb/usr/share/applications/"
cp packaging/the-orvanti.svg "$deb/usr/share/icons/hicolor/scalable/apps/"
for size in 16 24 32 48 64 128 256; do
    mkdir -p "$deb/usr/share/icons/hicolor/${size}x$size/apps"
    rsvg-convert -w "$size" -h "$size" packaging/the-orvanti.svg -o "$deb/usr/share/icons/hicolor/${size}x$size/apps/the-orvanti.png"
done
# The man pages' header with this release's version and the commit's date.
for page in orvanti-render the-orvanti; do
    sed "1s/^\(\.TH [^ ]* 1\) \"\" \"The Orvanti\"/\1 \"$(date -d "@$SOURCE_DATE_EPOCH" +%F)\" \"The Orvanti $version\"/" \
        "packaging/linux/$page.1" > "$work/$page.1"
    grep -q "^\.TH .* \"The Orvanti $version\"" "$work/$page.1" || { echo "package.sh: packaging/linux/$page.1 has no .TH line to date" >&2; exit 1; }
    gzip -9n < "$work/$page.1" > "$deb/usr/share/man/man1/$page.1.gz"
done
gzip -9n < "$tree/THIRD-PARTY.md" > "$doc/THIRD-PARTY.md.gz"
cp "$work/manual.html" "$doc/"
mkdir -p "$deb/usr/share/doc-base"
cp packaging/debian/doc-base "$deb/usr/share/doc-base/the-orvanti-manual"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -R -d "@$SOURCE_DATE_EPOCH")/" packaging/debian/changelog.in | gzip -9n > "$doc/changelog.gz"
licenceText="$(sed -e 's/^[[:space:]]*$/./' -e 's/^/ /' LICENSE)"
awk -v text="$licenceText" '{ if ($0 == "@AGPL_TEXT@") print text; else print }' packaging/debian/copyright.in |
    sed "s/@VERSION@/$version/" > "$doc/copyright"

# The dependencies, from the libraries the programs and plug-ins link.
mkdir -p "$work/shlibs/debian"
printf 'Source: the-orvanti\n\nPackage: the-orvanti\nArchitecture: amd64\n' > "$work/shlibs/debian/control"
depends="$(cd "$work/shlibs" && dpkg-shlibdeps -O "$deb/usr/bin/orvanti-render" "$deb/usr/bin/the-orvanti" \
    "$deb/usr/lib/vst3/The Orvanti.vst3/Contents/x86_64-linux/The Orvanti.so" \
    "$deb/usr/lib/lv2/The Orvanti.lv2/libThe Orvanti.so" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "package.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# And what JUCE opens with dlopen (X11 and its extensions; the app's JACK):
# the sonames in the binaries' strings that they do not link, each with its
# package's shlibs entry. JACK is recommended: the app runs on ALSA without it.
binaries=("$deb/usr/bin/orvanti-render" "$deb/usr/bin/the-orvanti"
    "$deb/usr/lib/vst3/The Orvanti.vst3/Contents/x86_64-linux/The Orvanti.so" "$deb/usr/lib/lv2/The Orvanti.lv2/libThe Orvanti.so")
recommends=""
while read -r lib; do
    owner="$(dpkg -S "x86_64-linux-gnu/$lib" 2>/dev/null | grep -m 1 "/x86_64-linux-gnu/$lib\$" | cut -d: -f1)"
    entry="$(dpkg-query --control-show "$owner" shlibs 2>/dev/null |
        awk -v name="${lib%%.so.*}" -v major="${lib##*.so.}" '$1 == name && $2 == major { $1 = $2 = ""; print substr($0, 3); exit }')"
    [ -n "$entry" ] || { echo "package.sh: no installed package's shlibs names $lib, which the binaries open" >&2; exit 1; }
    case "$lib" in
        libjack.so.*) recommends="${recommends:+$recommends, }$entry" ;;
        *) depends="$depends, $entry" ;;
    esac
done < <(comm -23 <(strings -a "${binaries[@]}" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$' | sort -u) \
    <(objdump -p "${binaries[@]}" | awk '/NEEDED/ { print $2 }' | sort -u))
[ -n "$recommends" ] || { echo "package.sh: the app opens no JACK library" >&2; exit 1; }
installedSize="$(du -sk --apparent-size --exclude=DEBIAN "$deb" | cut -f1)"
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$installedSize/" -e "s/@DEPENDS@/$depends/" -e "s/@RECOMMENDS@/$recommends/" \
    packaging/debian/control.in > "$deb/DEBIAN/control"
(cd "$deb" && find usr -type f | sort | xargs -d '\n' md5sum) > "$deb/DEBIAN/md5sums"
normalise "$deb" "$deb/usr/bin/orvanti-render" "$deb/usr/bin/the-orvanti"
dpkg-deb --root-owner-group -Zxz -z9 --build "$deb" "$out/the-orvanti_${version}_amd64.deb" >/dev/null

#------------------------------------------------------------------------------
# Windows: the zip, then the installer of the same bundle.
windowsName="TheOrvanti-$version-windows-x64"
zipTree="$work/$windowsName"
mkdir -p "$zipTree"
cp -R "$windowsVst3" "$zipTree/"
# The factory presets, in the folders they take under ProgramData (README.txt says so).
zipPresets="$zipTree/VST3 Presets/DAVU/The Orvanti"
mkdir -p "$zipPresets"
cp "$presets/vst3/"*.vstpreset "$zipPresets/"
sed "s/<version>/$version/g" packaging/windows/README.txt > "$work/readme.txt"
crlf "$work/readme.txt" "$zipTree/README.txt"
crlf LICENSE "$zipTree/LICENSE.txt"
crlf "$tree/THIRD-PARTY.md" "$zipTree/THIRD-PARTY.md"
cp "$work/manual.html" "$zipTree/"
normalise "$zipTree"
(cd "$work" && find "$windowsName" | sort | zip -X -q -9 "$out/$windowsName.zip" -@)

bash packaging/windows/make-installer.sh "$zipTree/The Orvanti.vst3" "$zipPresets" "$version" "$zipTree/LICENSE.txt" \
    "$zipTree/THIRD-PARTY.md" "$out/$windowsName-setup.exe" "$zipTree/manual.html"

#------------------------------------------------------------------------------
# The source: HEAD's files, or in an unpacked archive the tree's but those
# .gitignore leaves out (the builds, .deps, dist), as git lists them for a
# throwaway repository. Written like the other archives, so an archive's
# package.sh makes that archive again.
sourceName="the-orvanti-$version"
sourceTree="$work/$sourceName"
mkdir -p "$sourceTree"
if [ "$fromGit" -eq 1 ]; then
    git archive --format=tar HEAD | tar -x -C "$sourceTree"
else
    git init -q --bare "$work/listing.git"
    git --git-dir="$work/listing.git" --work-tree="$root" ls-files -z --others --exclude-standard |
        tar -C "$root" --null -T - -cf - | tar -x -C "$sourceTree"
fi
mapfile -t programs < <(find "$sourceTree" -type f -perm -u+x)
normalise "$sourceTree" "${programs[@]}"
tarball "$sourceName" "$out/$sourceName-source.tar.gz"

(cd "$out" && sha256sum "$windowsName-setup.exe" "$windowsName.zip" "the-orvanti_${version}_amd64.deb" \
    "$linuxName.tar.gz" "the-orvanti-$version-source.tar.gz" > SHA256SUMS)
(cd "$out" && cut -d' ' -f3 SHA256SUMS | xargs -d '\n' du -k --apparent-size | sed 's/^/  KiB /')
echo "package.sh: $out (commit $commitId)"
