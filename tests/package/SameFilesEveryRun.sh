#!/usr/bin/env bash
# Each run's SHA256SUMS verifies its files; the two runs list the same files in
# every archive and give the same bytes (package.sh fixes times, owners and order).
#   SameFilesEveryRun.sh <first out> <second out>
set -euo pipefail
first="$1" second="$2"
(cd "$first" && sha256sum --strict -c SHA256SUMS)
(cd "$second" && sha256sum --strict -c SHA256SUMS)
[ "$(wc -l < "$first/SHA256SUMS")" -eq 5 ] || { echo "expected five files in SHA256SUMS" >&2; exit 1; }

listing()
{
    case "$1" in
        *.deb) dpkg-deb -c "$1" ;;
        *.tar.gz) tar -tvzf "$1" ;;
        *.zip) unzip -Z -l "$1" | sed '1d;$d' ;;
        *) ;; # the installer: its bytes are compared below
    esac
}
status=0
while read -r _ name; do
    if ! diff <(listing "$first/$name") <(listing "$second/$name") >/dev/null; then
        echo "$name lists different files in the two runs:" >&2
        diff <(listing "$first/$name") <(listing "$second/$name") >&2 || true
        status=1
    fi
done < "$first/SHA256SUMS"
if ! cmp -s "$first/SHA256SUMS" "$second/SHA256SUMS"; then
    echo "the two runs give different bytes:" >&2
    diff "$first/SHA256SUMS" "$second/SHA256SUMS" >&2 || true
    status=1
fi
exit "$status"
