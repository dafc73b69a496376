#!/usr/bin/env bash
# Starts each program where no X server answers (a display nobody serves, and no DISPLAY at
# all): it must say "cannot connect to the display" in one line and exit with status 1, not
# abort.
#
# Usage: no_display_test.sh PROGRAM...
set -uo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

for program in "$@"; do
    name=$(basename "$program")
    for display in ":65000" ""; do
        env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY="$display" VELDRV_SIM_DIR="$work" \
            timeout 60 "$program" >/dev/null 2>"$work/stderr"
        got=$?
        expected="$name: cannot connect to the display"
        if [ "$got" -ne 1 ] || [ "$(wc -l <"$work/stderr")" -ne 1 ] || ! grep -q "^$expected" "$work/stderr"; then
            echo "FAIL: $name with DISPLAY=\"$display\" exited with $got and said:" >&2
            cat "$work/stderr" >&2
            status=1
        else
            echo "$name, DISPLAY=\"$display\": $(cat "$work/stderr")"
        fi
    done
done
exit $status
