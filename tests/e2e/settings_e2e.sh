#!/usr/bin/env bash
# Starts the setup guide on the simulated cards and drives it with real X input on the 1280x1024
# X server of DISPLAY (run it through tests/support/with-x.sh): help window, tour start, the range
# list driving the DIP switch, Next, the jumper, the cards list, Exit.
# Usage: settings_e2e.sh PATH/TO/settings
set -euo pipefail

program=$1
failure_tag=e2e
. "$(dirname "$0")/settings_session.sh"

start_program

# Sets X, Y, WIDTH and HEIGHT of a window (no window manager: the client area is the window).
window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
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
exit_by_menu $((main_x + 5)) $((main_y + 300))
echo "settings end to end: passed"
