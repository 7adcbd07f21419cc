#!/usr/bin/env bash
# The LV2 tests, then one more command (the renderer through the LV2), with another
# copy of the bundle in /usr/local/lib/lv2, a system folder JUCE's LV2 hosting
# searches, and a third in the ~/.lv2 of a home of their own: as on a machine with
# the .deb and the tarball installed, lilv takes the home copy and ignores the
# system one as a duplicate, whose manifest it keeps all the same. Only as root (the CI),
# which may write there; otherwise the test is skipped (77). Every program on the
# machine sees the copy while it is there, so it is removed however the script ends,
# and a copy an earlier run left behind (killed before it could remove it) goes first.
#   RunWithSystemCopy.sh LV2-BUNDLE WORK-FOLDER LV2-TESTS COMMAND...
set -uo pipefail
bundle="$1" work="$2" tests="$3"
shift 3

if [ "$(id -u)" != 0 ]; then
    echo "not root: no copy can be put into /usr/local/lib/lv2"
    exit 77
fi

system=/usr/local/lib/lv2
prefix="$system/orvanti-test-copy-"
for stale in "$prefix"*.lv2; do
    [ -d "$stale" ] || continue
    pid="${stale#"$prefix"}" pid="${pid%.lv2}"
    kill -0 "$pid" 2>/dev/null || rm -rf "$stale"
done

madeSystem=0
[ -d "$system" ] || { mkdir -p "$system" && madeSystem=1; }
copy="$prefix$$.lv2"
removeCopy() {
    rm -rf "$copy"
    if [ "$madeSystem" = 1 ]; then rmdir "$system" 2>/dev/null; fi
    return 0
}
trap removeCopy EXIT
trap 'exit 130' INT TERM HUP
cp -r "$bundle" "$copy" || exit 1

rm -rf "$work" && mkdir -p "$work/home/.lv2"
cp -r "$bundle" "$work/home/.lv2/" || exit 1
export HOME="$work/home"
failed=0
"$tests" || failed=1
"$@" || failed=1
exit "$failed"
