#!/usr/bin/env bash
# The setup guide's windows where a person sees them, on the X server of DISPLAY, with or without
# a window manager (run it through tests/support/with-x.sh): the board centred in the main
# window's outer size, the cards-installed window clear of the menus, the tour popup where its
# panel was designed, a popup's whole frame on the screen however it opens (Enter in the help
# window, hover, click), the circles going dark when their popup closes (Done, close box, or
# the mouse leaving it), and, under a window manager, the main window restoring to its designed
# bounds with the title bar on the screen.
# Usage: settings_placement_e2e.sh PATH/TO/settings
set -euo pipefail

program=$1
. "$(dirname "$0")/settings_session.sh"
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then wm=1; else wm=0; fi
where="${screen_w}x${screen_h}, window manager: $wm"
failure_tag="placement_${screen_w}x${screen_h}_wm$wm"

start_program

# Waits until the pixel has (or, with "not", no longer has) the colour.
await_pixel() {
    local what=$1 x=$2 y=$3 colour=$4 mode=${5:-is}
    for _ in $(seq 50); do
        screenshot
        if [ "$mode" = is ] && [ "$(pixel "$x" "$y")" = "$colour" ]; then return 0; fi
        if [ "$mode" = not ] && [ "$(pixel "$x" "$y")" != "$colour" ]; then return 0; fi
        sleep 0.1
    done
    fail "$what (pixel $x,$y is $(pixel "$x" "$y"))"
}

# Waits until the circle pixel shows the image of one of the states: "normal" (neither lit nor
# active), "lit" (exactly one of them) or "brightest" (lit and active). The images blend the
# yellow circle colour over the photograph with 0.08, 0.12 and 0.16; the photograph beneath is
# worked out from the brightest image, which the tour start shows first.
brightest=
await_circle() {
    local what=$1 state k now; shift
    for _ in $(seq 50); do
        screenshot
        now=$(pixel $circle_x $circle_y)
        if [ -z "$brightest" ]; then
            [ "$1" = brightest ] && [ "$now" != "$before_tour" ] && { brightest=$now; return 0; }
        else
            for state in "$@"; do
                case $state in normal) k=0.08 ;; lit) k=0.12 ;; brightest) k=0.16 ;; esac
                awk -v p="$now" -v b="$brightest" -v k=$k 'BEGIN {
                    split(p, pc, ","); split(b, bc, ","); split("255,255,0", cc, ",")
                    for (i = 1; i <= 3; i++) {
                        d = pc[i] - ((bc[i] - cc[i] * 0.16) / 0.84 * (1 - k) + cc[i] * k)
                        if (d > 2 || d < -2) exit 1
                    }
                }' && return 0
            done
        fi
        sleep 0.1
    done
    fail "$what (circle pixel $now)"
}

main=$(await_window "Setup")
help=$(await_window "Instructions for Settings utility")
pci=$(await_window "Vantor-8/16 Cards installed")
settle "$main"
main_x=$X main_y=$Y main_w=$WIDTH
outer_w=$((FL + WIDTH + FR)) outer_h=$((FT + HEIGHT + FB))
[ "$outer_w" = "$screen_w" ] && [ "$outer_h" = "$screen_h" ] || fail "main window not maximized (${outer_w}x${outer_h})"

# The menu bar ends in a grey line at the top of the white client area.
white=255,255,255
screenshot
menu_h=1
while [ "$(pixel $((main_x + 2)) $((main_y + menu_h - 1)))" = $white ]; do
    menu_h=$((menu_h + 1))
    [ $menu_h -lt 60 ] || fail "no menu bar found"
done
client_top=$((main_y + menu_h))


# The cards-installed window covers neither the menus nor the title bar and is on the screen.
settle "$pci"
[ $((Y - FT)) -ge "$client_top" ] || fail "the cards-installed window covers the menu bar (top $((Y - FT)))"
on_screen "$pci" "cards-installed window"

# The board is centred in the outer size of the window, frame and menu bar included, and its
# coordinates are those of the client area below the menu bar. The circle over the second range
# switch is looked at before anything lit it.
board_x=$((main_x + (outer_w - 600) / 2)) board_y=$((client_top + (outer_h - 274) / 2))
circle_x=$((board_x + 475 + 24)) circle_y=$((board_y + 72))
before_tour=$(pixel $circle_x $circle_y)

# Enter in the help window (Start is its default button) hides it and opens the range popup
# pinned: the circle is at its brightest.
if [ $wm = 1 ]; then xdotool windowactivate --sync "$help"; else xdotool windowfocus --sync "$help"; fi
xdotool key Return
range=$(await_window "Output Range")
await_window "Instructions for Settings utility" gone
await_circle "the circle is not at its brightest while its popup is active" brightest
await_pixel "the board does not start at row $board_y" $((board_x + 100)) $board_y $white not
[ "$(pixel $((board_x + 100)) $((board_y - 1)))" = $white ] || fail "the board starts above row $board_y"
[ "$(pixel $((board_x - 1)) $((board_y + 100)))" = $white ] || fail "the board starts left of column $board_x"

# The popup opens where its panel was designed relative to the board, kept wholly on the screen.
settle "$range"
on_screen "$range" "range popup"
popup_left=$(((outer_w - 600) / 2 + 369 - 166)) popup_top=$(((outer_h - 274) / 2 + 344 - 122))
popup_outer_h=$((FT + HEIGHT + FB))
[ $((popup_top + popup_outer_h)) -gt "$screen_h" ] && popup_top=$((screen_h - popup_outer_h))
[ "$((X - FL)),$((Y - FT))" = "$popup_left,$popup_top" ] \
    || fail "range popup frame at $((X - FL)),$((Y - FT)), expected $popup_left,$popup_top"

# Closed (close box under a window manager, Done without one), its circle goes dark at once.
if [ $wm = 1 ]; then
    click $((X + WIDTH + FR - 9)) $((Y - FT / 2))
else
    click $((X + WIDTH - 64 + 29)) $((Y + HEIGHT - 44 + 12))
fi
await_window "Output Range" gone
await_circle "the circle stays lit after its popup closed" normal

# Hover opens it again and lights the circle (whether the popup gets the focus is the window
# manager's choice); moving on into it and out again closes it, and the circle goes dark.
mouse_to $circle_x $circle_y
range=$(await_window "Output Range")
await_circle "the circle is not lit on hover" lit brightest
settle "$range"
on_screen "$range" "range popup opened by hover"
mouse_to $((X + WIDTH / 2)) $((Y + 10))
sleep 0.3
mouse_to $((board_x + 10)) $((board_y - 20))
await_window "Output Range" gone
await_circle "the circle stays lit after the mouse left its popup" normal

# A click on the circle pins the popup it opens: it stays, wholly on the screen, when the mouse
# goes elsewhere.
click $circle_x $circle_y
range=$(await_window "Output Range")
mouse_to $((board_x + 10)) $((board_y - 20))
sleep 0.3
await_window "Output Range" >/dev/null
settle "$range"
on_screen "$range" "range popup opened by a click"

# Its Next opens the other group's popup, at the right edge of the board: wholly on the screen too.
click $((X + WIDTH / 2)) $((Y + HEIGHT - 44 + 12))
level=$(await_window "High Level")
settle "$level"
on_screen "$level" "high-level popup opened by Next"
click $((X + WIDTH - 64 + 29)) $((Y + HEIGHT - 44 + 12))
await_window "High Level" gone

# Restoring the maximized window returns it to its designed bounds with its title bar on screen.
if [ $wm = 1 ]; then
    window_geometry "$main"
    restore_by_title_bar "$main" $((main_x + main_w / 2)) "$main_y"
    settle "$main"
    # The designed bounds where they fit on the screen; otherwise as much of them as fits.
    if [ $((FL + 889 + FR)) -le "$screen_w" ] && [ $((FT + 645 + FB)) -le "$screen_h" ]; then
        [ "${WIDTH}x${HEIGHT}" = 889x645 ] || fail "restored to ${WIDTH}x${HEIGHT}, not the designed 889x645"
    fi
    # The title bar lies below the frame's border, which is as thick as the frame's left side.
    [ $((Y - FT + FL)) -ge 0 ] || fail "the restored title bar starts above the screen (row $((Y - FT + FL)))"
    [ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ] \
        || fail "the restored window reaches past the screen ($((X + WIDTH)),$((Y + HEIGHT)))"
fi

# File, Exit ends the program normally.
window_geometry "$main"
exit_by_menu $((X + 5)) $((Y + HEIGHT - 5 < screen_h ? Y + HEIGHT - 5 : screen_h - 5))
echo "settings placement ($where): passed"
