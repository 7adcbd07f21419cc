#!/usr/bin/env bash
# Every hostile state text, saved as a jalv state folder, loaded by jalv.gtk3 in a UTF-8
# locale (GTK sets the user's locale, as the toolkits of real hosts do) under a JACK dummy
# server that this script starts and stops: each host must keep running and quit cleanly
# on SIGTERM. A few at a time, each with its own JACK client name, started one by one.
#   RunJalvHostileStates.sh WRITER LV2-BUNDLE WORK-FOLDER
set -uo pipefail

# jalv.gtk3 needs a display: a virtual one of its own when there is none.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
writer="$1" bundle="$2" work="$3"
atOnce=6

rm -rf "$work" && mkdir -p "$work/home/.lv2" "$work/logs"
cp -r "$bundle" "$work/home/.lv2/"
"$writer" "$work/states" > "$work/rows.txt" || { echo "cannot write the state folders"; exit 1; }

export HOME="$work/home" LV2_PATH="$work/home/.lv2" LANG=C.UTF-8 LC_ALL=
# One server name per work folder: should a server ever die without leaving JACK's
# registry, the next run takes its slot over instead of using up another of the few.
export JACK_DEFAULT_SERVER="orvanti-jalv-$(printf '%s' "$work" | cksum | cut -d' ' -f1)"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jackPid=$!
# SIGTERM, so the server leaves JACK's registry of servers.
trap 'kill -TERM "$jackPid" 2>/dev/null; wait "$jackPid" 2>/dev/null' EXIT

for _ in $(seq 50); do
    jack_lsp > /dev/null 2>&1 && break
    sleep 0.1
done
jack_lsp > /dev/null 2>&1 || { echo "the JACK dummy server did not start"; cat "$work/jackd.log"; exit 1; }

failures=0
mapfile -t rows < <(cut -d' ' -f1 "$work/rows.txt")

for ((first = 0; first < ${#rows[@]}; first += atOnce)); do
    pids=() names=()
    for name in "${rows[@]:first:atOnce}"; do
        # JACK takes client names of up to 63 characters: the row's number, not its name.
        # Line-buffered, so the log shows when jalv has got to running the plug-in.
        stdbuf -oL jalv.gtk3 -x -n "orvanti-state-${#pids[@]}" -l "$work/states/$name" urn:davu:orvanti > "$work/logs/$name.log" 2>&1 &
        pids+=($!) names+=("$name")
        sleep 0.3 # JACK's shared memory fails clients that open at the same moment
    done

    # jalv restores the state before it activates the plug-in and reports the JACK block
    # length; a crash comes within the restore. Then a second more of running.
    for i in "${!pids[@]}"; do
        for _ in $(seq 200); do
            grep -q "^Block length" "$work/logs/${names[$i]}.log" 2>/dev/null && break
            kill -0 "${pids[$i]}" 2>/dev/null || break
            sleep 0.1
        done
    done
    sleep 1

    for i in "${!pids[@]}"; do
        if ! kill -0 "${pids[$i]}" 2>/dev/null; then
            wait "${pids[$i]}"
            echo "FAIL ${names[$i]}: jalv ended by itself (status $?) after loading the state:"
            tail -5 "$work/logs/${names[$i]}.log"
            failures=$((failures + 1))
            continue
        fi
        if ! grep -q "^Block length" "$work/logs/${names[$i]}.log"; then
            echo "FAIL ${names[$i]}: jalv did not get to running the plug-in within 20 s"
            failures=$((failures + 1))
        fi
        kill -TERM "${pids[$i]}"
    done

    for i in "${!pids[@]}"; do
        kill -0 "${pids[$i]}" 2>/dev/null || continue
        for _ in $(seq 50); do kill -0 "${pids[$i]}" 2>/dev/null || break; sleep 0.1; done
        if kill -0 "${pids[$i]}" 2>/dev/null; then
            kill -KILL "${pids[$i]}"
            echo "FAIL ${names[$i]}: jalv did not quit within 5 s of SIGTERM"
            failures=$((failures + 1))
        fi
        wait "${pids[$i]}"
        status=$?
        if [ "$status" -ne 0 ] && [ "$status" -ne 143 ]; then
            echo "FAIL ${names[$i]}: jalv quit with status $status"
            failures=$((failures + 1))
        else
            echo "ok   ${names[$i]}"
        fi
    done
done

[ "$failures" -eq 0 ] || { echo "$failures of ${#rows[@]} states failed"; exit 1; }
echo "all ${#rows[@]} states loaded, the host running on and quitting cleanly"
