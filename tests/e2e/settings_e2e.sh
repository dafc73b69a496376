#!/usr/bin/env bash
# Starts the setup guide under its own Xvfb on the simulated cards and drives it with real X input:
# help window, tour start, the range list driving the DIP switch, Next, the jumper, the cards list, Exit.
# Usage: settings_e2e.sh PATH/TO/settings
set -euo pipefail

program=$1
work=$(mktemp -d)
xvfb_pid=
app_pid=

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/program.log" ] && { echo "--- program output:" >&2; cat "$work/program.log" >&2; }
    timeout 10 import -window root "$work/failure.png" 2>/dev/null && cp "$work/failure.png" "${TMPDIR:-/tmp}/settings_e2e_failure.png" \
        && echo "screenshot: ${TMPDIR:-/tmp}/settings_e2e_failure.png" >&2
    exit 1
}

# A private X server on a free display number, which it writes with a line feed once it listens.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break; sleep 0.05; done
grep -q '^[0-9][0-9]*$' "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || fail "X server $DISPLAY does not answer"

mkdir "$work/sim"
VELDRV_SIM_DIR="$work/sim" QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
app_pid=$!

# Waits until a window with exactly this title is visible (or, with "gone", until none is); prints its id.
await_window() {
    local title=$1 state=${2:-shown} id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1 || true)
        if [ "$state" = shown ] && [ -n "$id" ]; then echo "$id"; return 0; fi
        if [ "$state" = gone ] && [ -z "$id" ]; then return 0; fi
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended while waiting for \"$title\""
        sleep 0.1
    done
    fail "window \"$title\" not $state"
}

# Sets X, Y, WIDTH and HEIGHT of a window (no window manager: the client area is the window).
window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
}

# mousemove --sync waits for the pointer to move, so it is skipped when the pointer is there already.
click() {
    if [ "$(xdotool getmouselocation | awk '{ print $1, $2 }')" != "x:$1 y:$2" ]; then
        xdotool mousemove --sync "$1" "$2"
    fi
    xdotool click 1
}

# Captures the screen as raw RGB, three bytes per pixel, rows of 1280 pixels.
screenshot() {
    import -window root -depth 8 "rgb:$work/screen.rgb"
}

# Prints "r,g,b" of a pixel of the last screenshot.
pixel() {
    od -An -tu1 -j $((($2 * 1280 + $1) * 3)) -N3 "$work/screen.rgb" | awk '{ print $1 "," $2 "," $3 }'
}

# Waits until every "x y r,g,b" triple holds on the screen.
await_pixels() {
    local what=$1; shift
    for _ in $(seq 50); do
        local ok=1 spec
        screenshot
        for spec in "$@"; do
            set -- $spec
            [ "$(pixel "$1" "$2")" = "$3" ] || { ok=0; break; }
        done
        [ $ok = 1 ] && return 0
        sleep 0.1
    done
    fail "$what"
}

main=$(await_window "Setup")
window_geometry "$main"
[ "$WIDTH" -ge 1200 ] && [ "$HEIGHT" -ge 900 ] || fail "main window not maximized (${WIDTH}x${HEIGHT})"
main_x=$X main_y=$Y

# The help window comes up by itself; Start hides it and opens the first circle's popup.
help=$(await_window "Instructions for Settings utility")
await_window "Vantor-8/16 Cards installed" >/dev/null
window_geometry "$help"
click $((X + WIDTH / 2)) $((Y + HEIGHT - 8 - 12))
range=$(await_window "Output Range")
await_window "Instructions for Settings utility" gone

# Choose "±10V (bipolar)", the sixth item, in the range list: switches 1 and 3 go ON.
window_geometry "$range"
rx=$X ry=$Y rw=$WIDTH rh=$HEIGHT
click $((rx + 17 + 65)) $((ry + 32 + 10))
sleep 0.3
xdotool key Down Down Down Down Down Return
white=255,255,255 grey=128,128,128
on_row=$((ry + 16 + 18)) off_row=$((ry + 16 + 34))
lever() { echo $((rx + 160 + 4 + $1 * 16 + 6)); }
await_pixels "DIP switch does not show switches 1 and 3 ON" \
    "$(lever 0) $on_row $white" "$(lever 1) $on_row $grey" "$(lever 2) $on_row $white" "$(lever 3) $on_row $grey" \
    "$(lever 0) $off_row $grey" "$(lever 1) $off_row $white" "$(lever 2) $off_row $grey" "$(lever 3) $off_row $white"

# Next closes this popup and opens the logic-high one, pinned.
click $((rx + (rw - 58) / 2 + 29)) $((ry + rh - 44 + 12))
high=$(await_window "High Level")
await_window "Output Range" gone

# Each click on the jumper moves the shunt between the left (3.3V) and right (5V) pairs.
window_geometry "$high"
jx=$((X + 168)) jy=$((Y + 16))
maroon=128,0,0
await_pixels "jumper does not start at 5V" "$((jx + 40)) $((jy + 9)) $maroon"
click $((jx + 21)) $((jy + 9))
await_pixels "first jumper click does not give 3.3V" "$((jx + 3)) $((jy + 9)) $maroon"
[ "$(pixel $((jx + 40)) $((jy + 9)))" != $maroon ] || fail "shunt on both pairs after the first click"
click $((jx + 21)) $((jy + 9))
await_pixels "second jumper click does not give 5V" "$((jx + 40)) $((jy + 9)) $maroon"
[ "$(pixel $((jx + 3)) $((jy + 9)))" != $maroon ] || fail "shunt on both pairs after the second click"

# Close the cards list that the set-up opened, then bring it back with the File menu command.
pci=$(await_window "Vantor-8/16 Cards installed")
window_geometry "$pci"
click $((X + 115 + 36)) $((Y + 97 + 12))
await_window "Vantor-8/16 Cards installed" gone
click $((main_x + 5)) $((main_y + 300))
xdotool key alt+f
sleep 0.3
xdotool key Return
pci=$(await_window "Vantor-8/16 Cards installed")
window_geometry "$pci"
screenshot
dark=$(convert -size 1280x1024 -depth 8 "rgb:$work/screen.rgb" -crop "305x89+$X+$Y" +repage -colorspace gray -threshold 40% -negate \
    -format '%[fx:mean]' info:)
awk -v d="$dark" 'BEGIN { exit !(d > 0.01) }' || fail "the cards list shows no text"

# File, Exit ends the program normally.
click $((main_x + 5)) $((main_y + 300))
xdotool key alt+f
sleep 0.3
xdotool key e
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "Exit did not end the program"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" = 0 ] || fail "exit status $status"
echo "settings end to end: passed"
