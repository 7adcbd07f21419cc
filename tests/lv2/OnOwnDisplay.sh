#!/usr/bin/env bash
# Runs a command on an X display of its own: an Xvfb started here, which picks a free
# display number itself (-displayfd; xvfb-run -a can give two runs that start at once
# the same number), and is stopped when the command ends. Its exit status is the command's.
#   OnOwnDisplay.sh COMMAND...
set -uo pipefail
work="$(mktemp -d)"
xvfbPid=""
stop()
{
    if [ -n "$xvfbPid" ]; then kill "$xvfbPid" 2>/dev/null; wait "$xvfbPid" 2>/dev/null; fi
    rm -rf "$work"
}
trap stop EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfbPid=$!
for ((i = 0; i < 100; i++)); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")" "$@"
