#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb) of the given screen size, optionally under the
# openbox window manager, and ends both afterwards. The command's exit status is the script's.
# Usage: with-x.sh [--wm] [--screen WIDTHxHEIGHT] [--] COMMAND [ARG...]
set -euo pipefail

wm=0 screen=1280x1024
while [ $# -gt 0 ]; do
    case $1 in
        --wm) wm=1; shift ;;
        --screen) screen=$2; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: with-x.sh [--wm] [--screen WIDTHxHEIGHT] [--] COMMAND [ARG...]" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid= wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number, which Xvfb writes with a line feed once it listens. -noreset keeps the
# server up when its last client goes, as a window manager's restart would otherwise end it.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${screen}x24" 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break; sleep 0.05; done
grep -q '^[0-9][0-9]*$' "$work/display" || { echo "with-x.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
xdpyinfo >/dev/null 2>&1 || { echo "with-x.sh: X server $DISPLAY does not answer" >&2; exit 1; }

if [ $wm = 1 ]; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    # The manager is ready once it names its check window on the root window.
    for _ in $(seq 200); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; echo "with-x.sh: openbox ended" >&2; exit 1; }
        sleep 0.05
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
        || { echo "with-x.sh: openbox did not start" >&2; exit 1; }
fi

status=0
"$@" || status=$?
exit $status
