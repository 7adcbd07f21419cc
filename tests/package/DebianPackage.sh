#!/usr/bin/env bash
# The .deb: lintian finds nothing beyond the allow-list; unpacked with
# dpkg-deb -x, its orvanti-render renders the demo through the packaged VST3
# (found by default, beside it, also when run by name from another folder) and
# LV2 with the same bits as the build tree's renderer; the JUCE host tests pass
# against the packaged bundles; the desktop entry validates and its icon, the
# man pages and the manual (which the app's --help names) are there; the factory
# presets are the build's, where VST3 hosts (/usr/share/vst3/presets) and the
# app (/usr/share/the-orvanti/presets) look.
#   DebianPackage.sh <dist> <work> <lintian-allowed.txt> <build's orvanti-render> <host test programs...>
set -euo pipefail
dist="$1" work="$2" allowed="$3" builtRender="$4"
shift 4
deb="$(ls "$dist"/the-orvanti_*_amd64.deb)"
version="$(dpkg-deb -f "$deb" Version)"
rm -rf "$work" && mkdir -p "$work"

tags="$(lintian --tag-display-limit 0 -I --no-override "$deb" 2>/dev/null | awk '/^[EWIPX]: / { print $1, $3 }' | sort -u)"
unexpected="$(echo "$tags" | awk 'NF' | grep -vwFf <(grep -v '^#' "$allowed" | awk 'NF') || true)"
if [ -n "$unexpected" ]; then
    echo "lintian tags outside $allowed:" >&2
    echo "$unexpected" >&2
    exit 1
fi
echo "lintian: $(echo "$tags" | awk 'NF' | wc -l) allowed tags"

dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>=' || { echo "Depends lacks the shared libraries: $(dpkg-deb -f "$deb" Depends)" >&2; exit 1; }
root="$work/root"
dpkg-deb -x "$deb" "$root"
# Every library a packaged binary names (linked, or opened with dlopen as JUCE
# opens X11's) is the package's dependency, JACK's at least a recommended one.
binaries=("$root/usr/bin/orvanti-render" "$root/usr/bin/the-orvanti"
    "$root/usr/lib/vst3/The Orvanti.vst3/Contents/x86_64-linux/The Orvanti.so" "$root/usr/lib/lv2/The Orvanti.lv2/libThe Orvanti.so")
depends="$(dpkg-deb -f "$deb" Depends)" recommends="$(dpkg-deb -f "$deb" Recommends)"
for lib in $(strings -a "${binaries[@]}" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$' | sort -u); do
    owner="$(dpkg -S "x86_64-linux-gnu/$lib" | grep -m 1 "/x86_64-linux-gnu/$lib\$" | cut -d: -f1)"
    case "$lib" in libjack.so.*) field="$recommends" ;; *) field="$depends" ;; esac
    echo "$field" | sed 's/[,|]/\n/g' | awk '{ print $1 }' | grep -qxF "$owner" || { echo "$lib (of $owner) is not among: $field" >&2; exit 1; }
done
for f in "usr/lib/vst3/The Orvanti.vst3/Contents/x86_64-linux/The Orvanti.so" "usr/lib/lv2/The Orvanti.lv2/manifest.ttl" \
         usr/bin/the-orvanti usr/share/man/man1/orvanti-render.1.gz usr/share/man/man1/the-orvanti.1.gz \
         usr/share/doc/the-orvanti/copyright usr/share/doc/the-orvanti/changelog.gz usr/share/doc/the-orvanti/THIRD-PARTY.md.gz \
         usr/share/doc/the-orvanti/manual.html \
         usr/share/icons/hicolor/48x48/apps/the-orvanti.png usr/share/icons/hicolor/scalable/apps/the-orvanti.svg; do
    [ -e "$root/$f" ] || { echo "the package lacks /$f" >&2; exit 1; }
done
builtPresets="$(dirname "$builtRender")/../presets"
diff -r "$builtPresets/vst3" "$root/usr/share/vst3/presets/DAVU/The Orvanti" || { echo "the package's VST3 presets are not the build's" >&2; exit 1; }
diff -r "$builtPresets/standalone" "$root/usr/share/the-orvanti/presets" || { echo "the package's app presets are not the build's" >&2; exit 1; }
# A release's LV2 version (an even, non-zero minor version: 2 x (100 x major + minor), micro
# 2 x patch), and the man pages' version and date.
IFS=. read -r major minor patch <<< "$version"
grep -Pzq "\tlv2:minorVersion $((2 * (100 * major + minor))) ;\n\tlv2:microVersion $((2 * patch)) ;\n" "$root/usr/lib/lv2/The Orvanti.lv2/dsp.ttl" ||
    { echo "dsp.ttl states another version: $(grep -E 'lv2:m(inor|icro)Version' "$root/usr/lib/lv2/The Orvanti.lv2/dsp.ttl")" >&2; exit 1; }
for page in orvanti-render the-orvanti; do
    header="$(zcat "$root/usr/share/man/man1/$page.1.gz" | head -1)"
    echo "$header" | grep -Eq "^\.TH [A-Z-]+ 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"The Orvanti $version\"" || { echo "$page.1: $header" >&2; exit 1; }
done
# The manual, its picture inside it, and the app's --help naming it.
bash "$(dirname "${BASH_SOURCE[0]}")/CheckManual.sh" "$root/usr/share/doc/the-orvanti/manual.html" "$root/usr/bin/the-orvanti"
desktop-file-validate "$root/usr/share/applications/the-orvanti.desktop"
grep -qx 'Exec=the-orvanti' "$root/usr/share/applications/the-orvanti.desktop"

# The desktop entry's StartupWMClass is the class of the packaged app's window
# (on the display the tests run under), so that a taskbar groups it with the entry,
# and the window carries the product icon (_NET_WM_ICON: width 256, height 256, pixels)
# for the taskbar to show.
wmClass="$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/the-orvanti.desktop")"
HOME="$work/app-home" "$root/usr/bin/the-orvanti" > "$work/app.log" 2>&1 &
app=$!
# A window found may be one the app replaces while it starts (a busy machine can
# show it in between): the one read is the one still there.
windowClass="" windowIcon=""
for attempt in 1 2 3 4 5; do
    window="$(timeout 20 xdotool search --sync --pid "$app" --name '^The Orvanti$' | tail -1 || true)"
    windowClass="$(xprop -id "${window:-0}" WM_CLASS 2>/dev/null || true)"
    windowIcon="$(xprop -id "${window:-0}" -notype 32c _NET_WM_ICON 2>/dev/null | head -c 200 || true)"
    [ -z "$windowClass" ] || break
    sleep 1
done
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
[ "$windowClass" = "WM_CLASS(STRING) = \"$wmClass\", \"$wmClass\"" ] ||
    { echo "StartupWMClass=$wmClass, but the app's window has ${windowClass:-no class (no window)}" >&2; cat "$work/app.log" >&2; exit 1; }
case "$windowIcon" in
    "_NET_WM_ICON = 256, 256, "*) ;;
    *) echo "the app's window has no 256-pixel icon: ${windowIcon:-none}" >&2; exit 1 ;;
esac

render="$root/usr/bin/orvanti-render"
[ "$("$render" --version)" = "orvanti-render $version" ] || { echo "--version says: $("$render" --version)" >&2; exit 1; }

# A home of its own: JUCE's LV2 hosting also loads ~/.lv2, and the renderer
# would fall back to ~/.vst3.
export HOME="$work/home"
mkdir -p "$HOME"
demo=(--demo --set step3=Stutter --set rate=1/32)
"$builtRender" "${demo[@]}" --plugin "$(dirname "$builtRender")/../Orvanti_artefacts/Release/VST3/The Orvanti.vst3" "$work/built.wav"
"$render" "${demo[@]}" "$work/default.wav"
"$render" "${demo[@]}" --plugin "$root/usr/lib/vst3/The Orvanti.vst3" "$work/vst3.wav"
"$render" "${demo[@]}" --plugin "$root/usr/lib/lv2/The Orvanti.lv2" "$work/lv2.wav"
# Run by name from PATH, in a folder whose ../lib/vst3 holds a junk bundle, it
# still finds the bundle beside its own file.
planted="$work/lib/vst3/The Orvanti.vst3/Contents/x86_64-linux"
mkdir -p "$work/w" "$planted"
echo "not a module" > "$planted/The Orvanti.so"
(cd "$work/w" && PATH="$root/usr/bin:$PATH" orvanti-render "${demo[@]}" "$work/by-name.wav")
for f in default by-name vst3 lv2; do
    cmp "$work/built.wav" "$work/$f.wav" || { echo "the packaged $f render differs from the build tree's" >&2; exit 1; }
done

export ORVANTI_TEST_VST3_BUNDLE="$root/usr/lib/vst3/The Orvanti.vst3" ORVANTI_TEST_LV2_BUNDLE="$root/usr/lib/lv2/The Orvanti.lv2"
for program in "$@"; do "$program" --gtest_brief=1; done
