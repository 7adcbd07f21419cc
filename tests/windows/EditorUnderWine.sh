#!/usr/bin/env bash
# Runs the editor host (tests/hosts/EditorHost.cpp) under Wine on an X display of its own,
# in the Wine prefix given by WINEPREFIX, which no other test uses at the same
# time: Xvfb and the prefix's Wine server are started here and stopped at the end.
#   EditorUnderWine.sh show <wine-run.sh> <host.exe> <bundle> <folder> <capture-check>
#       shows the editor, takes an X screenshot of the display (xwd; JUCE answers
#       no WM_PRINT) and holds it against the Linux editor (<capture-check>);
#       the editor's part of it is left in <folder>/editor-windows.png
#   EditorUnderWine.sh focus <wine-run.sh> <host.exe> <bundle> <folder> <count> <capture-check>
#       clicks the editor's panel and presses Tab <count> times, with a
#       screenshot before the first Tab and after each, and holds each against
#       the first: the focus mark around the control reached, nothing else changed
#   EditorUnderWine.sh wheel <wine-run.sh> <host.exe> <bundle> <folder>
#       turns the X pointer's wheel (xdotool: button 4 up, 5 down) where and
#       when the host asks, one notch at a time; the host checks what moved
#   EditorUnderWine.sh cycles <wine-run.sh> <host.exe> <bundle> <count>
set -euo pipefail
[ $# -ge 5 ] || { echo "usage: EditorUnderWine.sh show|focus|wheel|cycles <wine-run.sh> <host.exe> <bundle> ..." >&2; exit 2; }
mode="$1" wineRun="$2" host="$3" bundle="$4"
shift 4

work="$(mktemp -d)"
xvfbPid=""
stopAll()
{
    "$wineRun" --stop
    if [ -n "$xvfbPid" ]; then kill "$xvfbPid" 2>/dev/null || true; wait "$xvfbPid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap stopAll EXIT

# A Wine server left from an earlier run would still draw on that run's display.
"$wineRun" --stop
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp > "$work/display" 2> "$work/xvfb.log" &
xvfbPid=$!
for ((i = 0; i < 100; i++)); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
# No window manager runs here, and Wine waits 2 s for one to let go of each
# window it manages when the window closes: the host's windows stay unmanaged.
"$wineRun" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f > /dev/null

# Waits up to 60 s for the host (pid $hostPid) to write `file`; if it ends or the time
# runs out first, waits for the host and fails with `message`.
waitForHost()
{
    local file="$1" message="$2"
    for ((i = 0; i < 600; i++)); do
        [ -e "$file" ] && return 0
        kill -0 "$hostPid" 2>/dev/null || break
        sleep 0.1
    done
    [ -e "$file" ] && return 0
    wait "$hostPid" || true
    echo "$message" >&2
    exit 1
}

case "$mode" in
    show)
        folder="$1" check="$2"
        rm -rf "$folder" && mkdir -p "$folder"
        "$wineRun" "$host" show "$bundle" "$folder" &
        hostPid=$!
        waitForHost "$folder/ready" "the host showed no editor"
        xwd -root -silent -out "$folder/screen.xwd"
        touch "$folder/captured"
        wait "$hostPid"
        read -r x y w h < "$folder/ready"
        "$check" "$folder/screen.xwd" "$x" "$y" "$w" "$h" "$folder/editor-windows.png"
        ;;
    focus)
        folder="$1" count="$2" check="$3"
        rm -rf "$folder" && mkdir -p "$folder"
        "$wineRun" "$host" focus "$bundle" "$folder" "$count" &
        hostPid=$!
        for ((n = 0; n <= count; n++)); do
            waitForHost "$folder/ready-$n" "the host did not get to Tab $n"
            xwd -root -silent -out "$folder/screen-$n.xwd"
            touch "$folder/captured-$n"
        done
        wait "$hostPid"
        read -r x y w h < "$folder/ready-0"
        "$check" --focus "$folder" "$x" "$y" "$w" "$h" "$count"
        ;;
    wheel)
        folder="$1"
        rm -rf "$folder" && mkdir -p "$folder"
        "$wineRun" "$host" wheel "$bundle" "$folder" &
        hostPid=$!
        # Until the host ends: it asks for each notch in a file of its own.
        for ((n = 0; ; n++)); do
            while [ ! -e "$folder/notch-$n" ] && kill -0 "$hostPid" 2>/dev/null; do sleep 0.05; done
            [ -e "$folder/notch-$n" ] || break
            read -r x y button < "$folder/notch-$n"
            xdotool mousemove "$x" "$y" click "$button"
            touch "$folder/turned-$n"
        done
        wait "$hostPid"
        ;;
    cycles)
        "$wineRun" "$host" cycles "$bundle" "$1"
        ;;
    *)
        echo "EditorUnderWine.sh: unknown mode $mode" >&2
        exit 2
        ;;
esac
