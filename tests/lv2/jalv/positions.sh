#!/usr/bin/env bash
# What jalv (Debian's 1.6.6) announces to an LV2 plug-in under a JACK timebase master:
# a JACK dummy server (started and stopped here, by process id), the tests' own master
# (TimebaseMaster.c, which fills the position as JACK's header words it) and console
# jalv running the position probe (../ardour/PositionProbe.c); prints every
# time:Position and message the probe is given. The transport rolls 1.5 s, locates to
# 2 s and rolls 1.5 s more. With ORVANTI_MASTER=ardour, Ardour (7.3, headless, on its
# JACK backend: ardour-master.lua) is the master instead.
#
#   [ORVANTI_PERIOD=1024] [ORVANTI_MASTER=ardour] bash tests/lv2/jalv/positions.sh [meter, e.g. 6/8] [quarter-note BPM]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
beats="${1:-4/4}" bpm="${2:-120}"
work="$(mktemp -d)"
mkdir -p "$work/lv2/probe.lv2"
cp "$here"/../ardour/probe.lv2/*.ttl "$work/lv2/probe.lv2/"
cc -O1 -Wall -Wextra -Werror -shared -fPIC -o "$work/lv2/probe.lv2/probe.so" "$here/../ardour/PositionProbe.c"
cc -O1 -Wall -Wextra -Werror -o "$work/TimebaseMaster" "$here/TimebaseMaster.c" -ljack -lm

export HOME="$work/home" LV2_PATH="$work/lv2:/usr/lib/lv2" ORVANTI_PROBE_LOG="$work/probe.log"
mkdir -p "$HOME"
export JACK_DEFAULT_SERVER="orvanti-timebase-$$"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "${ORVANTI_PERIOD:-1024}" > "$work/jackd.log" 2>&1 &
jackPid=$! jalvPid=
mkfifo "$work/stdin"
exec 3<>"$work/stdin" # console jalv ends at the end of its input: it stays open
cleanUp() {
    [ -n "$jalvPid" ] && kill -TERM "$jalvPid" 2>/dev/null && wait "$jalvPid" 2>/dev/null
    kill -TERM "$jackPid" 2>/dev/null; wait "$jackPid" 2>/dev/null
    rm -rf "$work"
}
trap cleanUp EXIT
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
jack_lsp > /dev/null 2>&1 || { echo "positions.sh: the JACK dummy server did not start" >&2; cat "$work/jackd.log"; exit 1; }

jalv -x -n orvanti-probe urn:davu:orvanti-position-probe < "$work/stdin" > "$work/jalv.log" 2>&1 &
jalvPid=$!
for _ in $(seq 100); do [ -s "$work/probe.log" ] && break; sleep 0.1; done
if [ "${ORVANTI_MASTER:-}" = ardour ]; then
    # Ardour's own transport requests do not roll JACK's here: jack_transport rolls it.
    ORVANTI_SESSION="$work/session" ORVANTI_METER="$beats" ORVANTI_BPM="$bpm" ardour7-lua "$here/ardour-master.lua" > "$work/ardour.log" 2>&1 &
    ardourPid=$!
    { sleep 4; echo play; sleep 1.5; echo "locate 96000"; sleep 1.5; echo stop; sleep 0.5; echo quit; } | jack_transport > /dev/null
    wait "$ardourPid" || { cat "$work/ardour.log"; exit 1; }
else
    "$work/TimebaseMaster" "${beats%/*}" "${beats#*/}" "$bpm" 3 locate
fi
cat "$work/probe.log"
