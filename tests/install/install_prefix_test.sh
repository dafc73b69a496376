#!/usr/bin/env bash
# Installs the build into a temporary prefix whose name holds a space and a % and uses it as
# a new user would: every file in its place under its installed name, valid desktop entries
# whose icons exist, and each program started as its menu entry says, from the prefix (no
# LD_LIBRARY_PATH), on the simulated cards, showing its window.
#
# Usage: install_prefix_test.sh BUILD_DIR
set -uo pipefail

# Runs under its own X server (xvfb-run): starts PROGRAM (the arguments of an Exec key, one
# per line, in the file PROGRAM_FILE), waits for its window and checks that
# the window belongs to the desktop entry and that the driver library came from the prefix.
if [ "${1:-}" = --show-window ]; then
    program_file=$2 wm_class=$3 prefix=$4
    mapfile -t command <"$program_file"
    program=${command[0]}
    "${command[@]}" 2>"$VELDRV_SIM_DIR/stderr" &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
    status=0
    if [ -z "$window" ]; then
        echo "FAIL: $program showed no window within 30 s" >&2
        cat "$VELDRV_SIM_DIR/stderr" >&2
        status=1
    else
        echo "$program: window \"$(xdotool getwindowname "$window")\""
        class=$(xprop -id "$window" WM_CLASS)
        case "$class" in
            *"\"$wm_class\""*) ;;
            *) echo "FAIL: $program's window has $class, its desktop entry expects $wm_class" >&2; status=1 ;;
        esac
        # The path is the rest of the line after five fields, spaces and all.
        library=$(sed -E -n 's|^([^ ]+ +){5}(/.*libveldrv\.so.*)$|\2|p' "/proc/$pid/maps" | sort -u)
        if [ -n "$library" ] && [ "${library#"$prefix"/}" = "$library" ]; then
            echo "FAIL: $program loaded $library instead of the one in $prefix" >&2
            status=1
        fi
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit $status
fi

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/a prefix 100%"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "cmake --install failed"
    exit 1
fi

libdir=lib/$multiarch
for file in bin/kordel-calib bin/kordel-settings bin/veldrv-sim "$libdir/libveldrv.so.1" include/veldrv.h \
    "$libdir/pkgconfig/veldrv.pc" lib/udev/rules.d/70-veldrv.rules \
    share/man/man1/kordel-calib.1.gz share/man/man1/kordel-settings.1.gz share/man/man1/veldrv-sim.1.gz \
    bin/kordel-calib-cli share/bash-completion/completions/kordel-calib-cli; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for file in bin/calib bin/settings lib/libveldrv.so.1; do
    [ ! -e "$prefix/$file" ] || fail "$file is installed under a name it must not have"
done
[ "$(readlink -f "$prefix/$libdir/libveldrv.so")" = "$(readlink -f "$prefix/$libdir/libveldrv.so.1")" ] ||
    fail "$libdir/libveldrv.so does not lead to libveldrv.so.1"
grep -qxF "prefix=$prefix" "$prefix/$libdir/pkgconfig/veldrv.pc" || fail "veldrv.pc does not name the prefix"

# PNG icons of the size their folder names, beside the SVG they are drawn from.
for name in kordel-calib kordel-settings; do
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$name.svg" ] || fail "$name.svg is not installed"
    for size in 16 24 32 48 64 128 256; do
        png=$prefix/share/icons/hicolor/${size}x${size}/apps/$name.png
        got=$(identify -format '%m %wx%h' "$png" 2>/dev/null)
        [ "$got" = "PNG ${size}x${size}" ] || fail "$png: expected a ${size}x${size} PNG, found \"$got\""
    done
done

for program in calib settings; do
    entry=$prefix/share/applications/kordel-$program.desktop
    if ! desktop-file-validate "$entry"; then
        fail "desktop-file-validate rejects $entry"
        continue
    fi
    if ! "$(dirname "$0")/desktop_exec.py" "$entry" >"$work/exec-$program"; then
        fail "$entry has an Exec key that the desktop cannot read"
        continue
    fi
    [ "$(cat "$work/exec-$program")" = "$prefix/bin/kordel-$program" ] ||
        fail "$entry starts \"$(cat "$work/exec-$program")\", not $prefix/bin/kordel-$program"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -f "$prefix/share/icons/hicolor/48x48/apps/$icon.png" ] ||
        fail "$entry names the icon \"$icon\", which is not installed"
    wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
    mkdir -p "$work/state-$program"

    if ! env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=xcb VELDRV_SIM_DIR="$work/state-$program" \
        VELDRV_SIM_CARDS=48F0@E800:E400 \
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" --show-window "$work/exec-$program" "$wm_class" "$prefix"; then
        fail "$program from the prefix"
    fi
done

mkdir -p "$work/state-tool"
listing=$(env -u LD_LIBRARY_PATH VELDRV_SIM_DIR="$work/state-tool" "$prefix/bin/veldrv-sim" list 2>&1)
case "$listing" in
    *"48F0    E800  E400"*) ;;
    *) fail "veldrv-sim list from the prefix: $listing" ;;
esac

# The command-line programs say the project's version under their installed names.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for program in kordel-calib-cli veldrv-sim; do
    said=$(env -u LD_LIBRARY_PATH VELDRV_SIM_DIR="$work/state-tool" XDG_DATA_HOME="$work/state-tool" \
        "$prefix/bin/$program" --version 2>&1)
    [ "$said" = "$program $version" ] || fail "$program --version says \"$said\", not \"$program $version\""
done

exit $status
