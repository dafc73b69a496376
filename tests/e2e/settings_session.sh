# Sourced by the setup guide's end-to-end scripts: starting the program on DISPLAY, finding its
# windows, mouse and screen, and ending it with File, Exit. The script sets program, work
# (a private folder) and screen_w, and defines fail MESSAGE.

# Starts the program on simulated cards of its own; app_pid is its process.
start_program() {
    mkdir "$work/sim"
    VELDRV_SIM_DIR="$work/sim" QT_QPA_PLATFORM=xcb "$program" >"$work/program.log" 2>&1 &
    app_pid=$!
}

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

# mousemove --sync waits for the pointer to move, so it is skipped when the pointer is there already.
mouse_to() {
    if [ "$(xdotool getmouselocation | awk '{ print $1, $2 }')" != "x:$1 y:$2" ]; then
        xdotool mousemove --sync "$1" "$2"
    fi
}

click() {
    mouse_to "$1" "$2"
    xdotool click 1
}

# Captures the screen as raw RGB, three bytes per pixel, rows of screen_w pixels.
screenshot() {
    import -window root -depth 8 "rgb:$work/screen.rgb"
}

# "r,g,b" of a pixel of the last screenshot.
pixel() {
    od -An -tu1 -j $((($2 * screen_w + $1) * 3)) -N3 "$work/screen.rgb" | awk '{ print $1 "," $2 "," $3 }'
}

# File, Exit from the main window, clicked at X Y first for the focus, ends the program normally.
exit_by_menu() {
    click "$1" "$2"
    xdotool key alt+f
    sleep 0.3
    xdotool key e
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "Exit did not end the program"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" = 0 ] || fail "exit status $status"
}
