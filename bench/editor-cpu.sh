#!/bin/sh
# CPU of an open editor at rest and running, on a virtual X display of its own
# (software rendering), counting the X server's share as well.
#   bench/editor-cpu.sh <build dir> [benchmark options...]
set -eu

build="${1:?usage: editor-cpu.sh <build dir> [benchmark options...]}"
shift
fifo="$(mktemp -u /tmp/orvanti-xvfb.XXXXXX)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$fifo"' EXIT

read -r display <"$fifo"
DISPLAY=":$display" ORVANTI_XSERVER_PID="$server" "$build/bench/orvanti_editor_benchmarks" "$@"
