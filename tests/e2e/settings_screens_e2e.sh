#!/usr/bin/env bash
# Every window of the setup guide opens whole on the screen of DISPLAY, frame included, under a
# window manager (run it through tests/support/with-x.sh --wm), also with QT_SCALE_FACTOR set:
# the main window maximized and restored, the help and cards-installed windows as they come up,
# the tour's popup started with Enter in the help window, the next popup by Next, the
# technical-support window from the Help menu and the cards-installed window again from the
# File menu.
# Usage: settings_screens_e2e.sh PATH/TO/settings
set -euo pipefail

program=$1
. "$(dirname "$0")/settings_session.sh"
where="${screen_w}x${screen_h} at scale ${QT_SCALE_FACTOR:-1}"
failure_tag="screens_${screen_w}x${screen_h}_${QT_SCALE_FACTOR:-1}"

# Waits for the window, lets the window manager finish with it and checks its whole frame.
whole() {
    settle "$1"
    on_screen "$1" "$2"
}

# A command of the main window's menus, by the menu's and the command's keys.
menu_command() {
    window_geometry "$main"
    click $((X + 5)) $((Y + HEIGHT - 5 < screen_h ? Y + HEIGHT - 5 : screen_h - 5))
    xdotool key "alt+$1"
    sleep 0.3
    xdotool key "$2"
}

start_program
main=$(await_window "Setup")
help=$(await_window "Instructions for Settings utility")
pci=$(await_window "Vantor-8/16 Cards installed")
whole "$main" "main window"
whole "$help" "help window"
whole "$pci" "cards-installed window"

# The tour: Enter in the help window opens the first circle's popup, Next the other group's.
xdotool windowactivate --sync "$help"
xdotool key Return
range=$(await_window "Output Range")
whole "$range" "range popup opened by Enter in the help window"
click $((X + WIDTH / 2)) $((Y + HEIGHT - 44 + 12))
level=$(await_window "High Level")
whole "$level" "high-level popup opened by Next"

menu_command h t
whole "$(await_window "Technical Support")" "technical-support window"

xdotool windowactivate --sync "$pci"
xdotool key Escape
await_window "Vantor-8/16 Cards installed" gone
menu_command f Return
whole "$(await_window "Vantor-8/16 Cards installed")" "cards-installed window shown again"

# Restored from maximized by a double click on its title bar, where the screen is wide enough
# for the designed width: on a narrower one the window manager keeps the restored window as
# wide as the screen, its side borders just past the edges.
window_geometry "$main"
designed_w=$(awk -v s="${QT_SCALE_FACTOR:-1}" 'BEGIN { printf "%d", 889 * s + 0.5 }')
if [ $((FL + designed_w + FR)) -le "$screen_w" ]; then
    restore_by_title_bar "$main" $((X + WIDTH / 2)) "$Y"
    whole "$main" "restored main window"
fi

window_geometry "$main"
exit_by_menu $((X + 5)) $((Y + HEIGHT - 5 < screen_h ? Y + HEIGHT - 5 : screen_h - 5))
echo "settings windows on the screen ($where): passed"
