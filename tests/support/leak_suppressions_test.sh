#!/usr/bin/env bash
# In a sanitizer build: a leak of ours in a paint event, reached through the X platform and
# the offscreen platform, is reported with the project's leak suppressions in force. Stacks
# are unwound in full, so that the frames of the platform plugin below ours are seen too.
#
# Usage: leak_suppressions_test.sh PROGRAM SUPPRESSIONS
set -uo pipefail

program=$1 suppressions=$2
work=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
status=0

Xvfb -displayfd 3 -screen 0 640x480x24 -noreset -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 200); do grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break; sleep 0.05; done

for platform in xcb offscreen; do
    env DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=$platform ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0 \
        LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" timeout 120 "$program" 2>"$work/stderr"
    got=$?
    if [ "$got" -eq 0 ] || ! grep -q LeakOnPaint "$work/stderr"; then
        echo "FAIL: on $platform the leak in the paint event was not reported (exit status $got)" >&2
        tail -20 "$work/stderr" >&2
        status=1
    else
        echo "$platform: reported"
    fi
done
exit $status
