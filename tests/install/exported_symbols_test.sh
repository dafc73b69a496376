#!/usr/bin/env bash
# The driver library exports its interface and nothing else, as built and as installed:
# `nm -D --defined-only` lists exactly the names below.
#
# Usage: exported_symbols_test.sh BUILD_DIR
set -uo pipefail

# The interface, one name a line: the 33 entry points of veldrv.h, then its extensions.
expected_symbols="
GetNumCards
QueryCardInfo
QueryBARBase
CloseCard
WaitForIRQ
COSWaitForIRQ
WDGHandleIRQ
AbortRequest
WDGInit
WDGSetTimeout
WDGSetResetDuration
WDGPet
WDGReadTemp
WDGReadStatus
WDGStart
WDGStop
EmergencyReboot
InPortB
OutPortB
InPort
OutPort
InPortL
OutPortL
InPortDWord
OutPortDWord
RelInPortB
RelOutPortB
RelInPort
RelOutPort
RelInPortL
RelOutPortL
RelInPortDWord
RelOutPortDWord
veldrv_card_slot
veldrv_messages
"

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

if ! cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install failed" >&2
    exit 1
fi

echo "$expected_symbols" | sed '/^$/d' | sort >"$work/expected"
installed=$(find "$work/prefix" -name libveldrv.so.1 -print -quit)
for library in "$build/lib/libveldrv.so.1" "${installed:-$work/prefix/lib/libveldrv.so.1}"; do
    if ! nm -D --defined-only "$library" | awk '{ print $NF }' | sort >"$work/exported"; then
        echo "FAIL: nm cannot read $library" >&2
        status=1
        continue
    fi
    if ! diff -u --label expected --label "$library" "$work/expected" "$work/exported" >&2; then
        echo "FAIL: $library exports other symbols than its interface (- missing, + extra)" >&2
        status=1
    else
        echo "$library: the $(wc -l <"$work/expected") symbols of the interface"
    fi
done
exit $status
