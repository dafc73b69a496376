#!/usr/bin/env bash
# No program or library, built or installed, makes the loader search a folder that depends
# on where it is started from: every run-path entry is absolute or relative to $ORIGIN. An
# empty entry (a trailing ':') would mean the current folder.
#
# Usage: run_paths_test.sh BUILD_DIR
set -uo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

is_elf() { [ "$(head -c 4 "$1" 2>/dev/null | od -An -c | tr -d ' ')" = '177ELF' ]; }

# Checks every ELF file under the given folders; counts them in checked.
checked=0
check_tree() {
    local file line tag paths entry
    checked=0
    while IFS= read -r -d '' file; do
        is_elf "$file" || continue
        checked=$((checked + 1))
        while IFS= read -r line; do
            tag=$(sed -E 's/.*\((RPATH|RUNPATH)\).*/\1/' <<<"$line")
            paths=$(sed -E 's/.*: \[(.*)\]$/\1/' <<<"$line")
            # awk keeps empty fields, a trailing one included.
            while IFS= read -r entry; do
                case "$entry" in
                    /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
                    '') fail "$file: $tag [$paths] has an empty entry (the current folder)" ;;
                    *) fail "$file: $tag [$paths] has the relative entry \"$entry\"" ;;
                esac
            done < <(awk -F: '{ if (NF == 0) print ""; for (i = 1; i <= NF; i++) print $i }' <<<"$paths")
        done < <(readelf -d "$file" 2>/dev/null | grep -E '\((RPATH|RUNPATH)\)')
    done < <(find "$@" -type f -print0)
}

check_tree "$build/bin" "$build/lib"
echo "checked $checked built files"
[ "$checked" -ge 4 ] || fail "found only $checked ELF files under $build/bin and $build/lib"

if ! cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    fail "cmake --install failed"
    exit 1
fi
check_tree "$work/prefix"
echo "checked $checked installed files"
[ "$checked" -ge 3 ] || fail "found only $checked ELF files in the installation"
exit $status
