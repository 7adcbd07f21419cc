#!/bin/sh
# Instructions per frame of processBlock, 48 kHz, blocks of 512 unless another
# size is given, the default pattern unless another case is named (a count that,
# unlike time, stays put on a busy machine).
#   bench/callgrind.sh <build dir> [frames] [Default|AllPlay|AllStutter8At1_32|HostPlaying] [block size]
set -eu

build="${1:?usage: callgrind.sh <build dir> [frames]}"
frames="${2:-480000}"
case="${3:-Default}"
block="${4:-512}"
driver="$build/bench/orvanti_callgrind_driver"
out="$(mktemp /tmp/orvanti-callgrind.XXXXXX)"
trap 'rm -f "$out"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='measuredLoop*' "$driver" "$frames" "$case" "$block" >/dev/null 2>&1

# Blocks are whole, so the frames counted are frames rounded down to the block size.
measured=$(( frames / block * block ))
instructions=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out")
[ -n "$instructions" ] || instructions=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out")

echo "$instructions instructions over $measured frames"
awk -v i="$instructions" -v f="$measured" 'BEGIN { printf "%.1f instructions per frame (stereo)\n", i / f }'
