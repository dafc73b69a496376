# Sourced by the setup guide's end-to-end scripts, after they set program (the program to run);
# they set failure_tag (names the screenshot of a failure) and may set where (on what screen).
# It gives a private folder work, removed at exit with the program ended, the screen's size screen_w and
# screen_h, fail MESSAGE, starting the program on DISPLAY, finding its windows, mouse and screen,
# and ending it with File, Exit.

work=$(mktemp -d)
app_pid=
end_session() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    rm -rf "$work"
}
trap end_session EXIT
read -r screen_w screen_h < <(xdpyinfo | awk '/dimensions:/ { split($2, s, "x"); print s[1], s[2] }')

# Says what failed, with the program's output and a screenshot of the whole screen.
fail() {
    echo "FAIL${where:+ ($where)}: $*" >&2
    [ -s "$work/program.log" ] && { echo "--- program output:" >&2; cat "$work/program.log" >&2; }
    local shot="${TMPDIR:-/tmp}/settings_${failure_tag}_failure.png"
    timeout 10 import -window root "$shot" 2>/dev/null && echo "screenshot: $shot" >&2
    exit 1
}

# Restores the maximized window $1 by a double click at x $2 on its title bar (the frame's top
# FT as window_geometry gives it, above y $3), and waits until it is no longer maximized.
restore_by_title_bar() {
    xdotool mousemove --sync "$2" $(($3 - FT / 2))
    xdotool click --repeat 2 --delay 80 1
    for _ in $(seq 50); do
        xprop -id "$1" _NET_WM_STATE | grep -q MAXIMIZED || return 0
        sleep 0.1
    done
    fail "a double click on the title bar does not restore"
}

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

# Sets X, Y, WIDTH, HEIGHT (client area on the screen) and FL, FR, FT, FB (frame extents, 0
# without a window manager) of a window. The position is xwininfo's: under a window manager,
# xdotool getwindowgeometry adds the client area's offset within the frame a second time.
window_geometry() {
    local info
    info=$(xwininfo -id "$1")
    X=$(awk '/Absolute upper-left X:/ { print $NF }' <<<"$info")
    Y=$(awk '/Absolute upper-left Y:/ { print $NF }' <<<"$info")
    WIDTH=$(awk '/^ *Width:/ { print $NF }' <<<"$info")
    HEIGHT=$(awk '/^ *Height:/ { print $NF }' <<<"$info")
    FL=0 FR=0 FT=0 FB=0
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$extents" ] && IFS=, read -r FL FR FT FB <<<"$extents"
    return 0
}

# Waits until the window's geometry stops changing (the window manager has finished with it).
settle() {
    local last= now
    for _ in $(seq 50); do
        window_geometry "$1"
        now="$X $Y $WIDTH $HEIGHT $FL $FR $FT $FB"
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.2
    done
}

# The whole frame of the window lies on the screen.
on_screen() {
    window_geometry "$1"
    [ $((X - FL)) -ge 0 ] && [ $((Y - FT)) -ge 0 ] \
        && [ $((X + WIDTH + FR)) -le "$screen_w" ] && [ $((Y + HEIGHT + FB)) -le "$screen_h" ] \
        || fail "$2: frame $((X - FL)),$((Y - FT)) to $((X + WIDTH + FR)),$((Y + HEIGHT + FB)) leaves the screen"
}
