#!/usr/bin/env bash
# A packaged manual.html: the player's manual as one page (its control table,
# the editor's picture inside it, no file beside it to lose), and, given the
# packaged app, that the app's --help names that very file.
#   CheckManual.sh <manual.html> [<the-orvanti>]
set -euo pipefail
manual="$1" app="${2:-}"
[ -f "$manual" ] || { echo "no manual at $manual" >&2; exit 1; }
grep -qF "<title>The Orvanti: player’s manual</title>" "$manual" || { echo "$manual is not the player's manual" >&2; exit 1; }
for cell in 'Tempo (BPM)' 'Gate (%)' 'Mix (%)' 'Level (dB)' 'Straight Chop'; do
    grep -qF "<td>$cell</td>" "$manual" || { echo "$manual lacks the table row of $cell" >&2; exit 1; }
done
grep -qF '<img src="data:image/png;base64,' "$manual" || { echo "$manual does not hold the editor's picture" >&2; exit 1; }
if grep -qE '<img src="[^d]' "$manual"; then echo "$manual links a picture outside itself" >&2; exit 1; fi
if [ -n "$app" ]; then
    help="$(env -u DISPLAY "$app" --help)"
    echo "$help" | grep -qxF "The player's manual: $(cd "$(dirname "$manual")" && pwd -P)/manual.html" ||
        { echo "$app --help does not name $manual:" >&2; echo "$help" >&2; exit 1; }
fi
echo "the manual: $manual"
