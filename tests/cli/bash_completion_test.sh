#!/usr/bin/env bash
# calib-cli's bash completion as a user meets it at the prompt: the script sourced into bash
# with bash-completion, the words offered for a table of command lines (the bases from the
# program itself, on simulated cards), and every option it offers taken by the program.
#
# Usage: bash_completion_test.sh COMPLETION_SCRIPT CALIB_CLI
set -uo pipefail

script=$1 program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VELDRV_SIM_CARDS=48F0@E800:E400,48D0@C800:C400 VELDRV_SIM_DIR=$work/sim VELDRV_LOCK_DIR=$work
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work
unset KORDEL_RECORDS
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

if [ ! -f /usr/share/bash-completion/bash_completion ]; then
    echo "FAIL: bash-completion is not installed (Debian package bash-completion)" >&2
    exit 1
fi
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$script"

# What completing line (the cursor at its end) offers, sorted, space-separated. The words are
# split as bash splits them: at blanks, and around ':' and '=', which bash-completion joins again.
offered() {
    local line=$1
    local -a COMP_WORDS
    read -ra COMP_WORDS <<<"$(sed -E 's/([=:]+)/ \1 /g' <<<"$line")"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    local COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    COMPREPLY=()
    "$function" kordel-calib-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

# Both names complete with the same function.
function=$(complete -p kordel-calib-cli 2>/dev/null | sed -E 's/.*-F ([^ ]+) .*/\1/')
[ -n "$function" ] || { echo "FAIL: $script completes no kordel-calib-cli" >&2; exit 1; }
[ "$(complete -p calib-cli 2>/dev/null | sed -E 's/.*-F ([^ ]+) .*/\1/')" = "$function" ] ||
    fail "calib-cli is not completed as kordel-calib-cli is"
while IFS='|' read -r line expected; do
    got=$(offered "$program $line")
    [ "$got" = "$expected" ] || fail "'calib-cli $line' offers \"$got\", not \"$expected\""
done <<'CASES'
a|approve audit auto
--v|--version
auto E800 --ra|--range
auto E800 --range +/-1|+/-10V
auto E800 --range=4|4-20mA
verify --meter manual |C800 E800
auto --meter TCPIP::10.0.0.5::SOCKET E|E800
auto E800 --operator |
ranges E800 0-|0-10V 0-2.5V 0-5V
tag E800 LAB-1 --|--help --move --yes
standards re|remove
signatory a|add
approve 48F0-E800-000001-20261216T070102Z --|--help --key --passphrase-fd
lab --self-approval |no yes
ch|check
store |grant
store grant bench1 -|--help --read-only
station r|rename
CASES

# Every option offered is one the program takes: with a value when it needs one.
for command in list ranges save load auto verify meters history restore report "standards add" \
    "standards remove" lab tag interval due drift audit export "signatory add" approve reject check "store grant" station; do
    for option in $(offered "$program $command -"); do
        # shellcheck disable=SC2086
        "$program" $command "$option" --help >/dev/null 2>&1 || "$program" $command "$option=x" --help >/dev/null 2>&1 ||
            fail "calib-cli $command refuses the $option that completion offers"
    done
done
[ "$(offered "$program auto -" | wc -w)" -gt 10 ] || fail "no options offered for auto"

exit $status
