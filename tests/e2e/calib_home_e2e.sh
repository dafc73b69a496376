#!/usr/bin/env bash
# A session of calib changes nothing under the home folder but the files the user saves: it
# starts with an empty HOME, opens "Save All..." and saves a file into a folder of its own,
# opens "Load All..." and cancels it, and leaves by EXIT PROGRAM. Then HOME must still be
# empty (the simulated cards keep their state outside it).
#
# Usage: calib_home_e2e.sh CALIB
set -uo pipefail

# Under its own X server (xvfb-run): drives calib, whose window is at its place on screen.
if [ "${1:-}" = --session ]; then
    calib=$2 saved=$3
    "$calib" 2>"$VELDRV_SIM_DIR/stderr" &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vantor-16 Calibration Program$' 2>/dev/null | head -n 1)
    [ -n "$window" ] || { echo "FAIL: no calibration window" >&2; cat "$VELDRV_SIM_DIR/stderr" >&2; kill "$pid"; exit 1; }
    panel_top=$((393 - 65))
    click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
    dialog() { timeout 30 xdotool search --sync --onlyvisible --name "^$1" 2>/dev/null | head -n 1; }

    click 300 $((panel_top + 48)) # Save All...
    save=$(dialog 'Save All Calibration To')
    [ -n "$save" ] || { echo "FAIL: Save All... opened no dialog" >&2; kill "$pid"; exit 1; }
    xdotool type --delay 20 "$saved"
    xdotool key Return
    timeout 30 bash -c "until [ -f '$saved.bin' ]; do sleep 0.1; done" ||
        { echo "FAIL: $saved.bin was not saved" >&2; kill "$pid"; exit 1; }

    click 372 $((panel_top + 48)) # Load All...
    load=$(dialog 'Load All Calibration From')
    [ -n "$load" ] || { echo "FAIL: Load All... opened no dialog" >&2; kill "$pid"; exit 1; }
    xdotool key Escape
    timeout 30 bash -c "while xdotool search --onlyvisible --name '^Load All' >/dev/null 2>&1; do sleep 0.1; done"

    click 165 $((panel_top + 48)) # EXIT PROGRAM
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: calib did not end after EXIT PROGRAM" >&2
        kill "$pid"
        exit 1
    fi
    wait "$pid"
    exit $?
fi

calib=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/state" "$work/files"

# A clean environment but for the sanitizers' settings, which the asan build needs.
if ! env -i PATH="$PATH" HOME="$work/home" VELDRV_SIM_DIR="$work/state" VELDRV_SIM_CARDS=48F0@E800:E400 \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" --session "$calib" "$work/files/saved"; then
    echo "FAIL: the session did not run to its end" >&2
    exit 1
fi
left=$(cd "$work/home" && find . -mindepth 1)
if [ -n "$left" ]; then
    echo "FAIL: the session left this under HOME:" >&2
    echo "$left" >&2
    exit 1
fi
echo "HOME unchanged; saved $(stat -c %s "$work/files/saved.bin") bytes"
