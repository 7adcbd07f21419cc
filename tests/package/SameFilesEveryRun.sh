#!/usr/bin/env bash
# Each run's SHA256SUMS verifies its files; every run lists the same files in
# every archive as the first and gives the same bytes (package.sh fixes times,
# owners and order, and takes the commit's time from git or from the copy's
# packaging/source-commit alike).
#   SameFilesEveryRun.sh <first out> <other outs>...
set -euo pipefail
first="$1"
shift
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
for run in "$first" "$@"; do
    (cd "$run" && sha256sum --strict -c SHA256SUMS)
    [ "$(wc -l < "$run/SHA256SUMS")" -eq 5 ] || { echo "expected five files in $run/SHA256SUMS" >&2; exit 1; }
    [ "$run" != "$first" ] || continue
    while read -r _ name; do
        if ! diff <(listing "$first/$name") <(listing "$run/$name") >/dev/null; then
            echo "$name lists different files in $first and $run:" >&2
            diff <(listing "$first/$name") <(listing "$run/$name") >&2 || true
            status=1
        fi
    done < "$first/SHA256SUMS"
    if ! cmp -s "$first/SHA256SUMS" "$run/SHA256SUMS"; then
        echo "$first and $run give different bytes (a copy of HEAD has no uncommitted changes):" >&2
        diff "$first/SHA256SUMS" "$run/SHA256SUMS" >&2 || true
        status=1
    fi
done
exit "$status"
