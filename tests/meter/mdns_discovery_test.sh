#!/usr/bin/env bash
# calib-cli meters finds meters that announce themselves over multicast DNS: inside a network
# namespace of its own (no traffic leaves it) the test runs a private D-Bus and Avahi daemon,
# announces a raw SCPI meter and an LXI instrument, and looks for both in the listing.
# Usage: mdns_discovery_test.sh CALIB_CLI
set -euo pipefail
cli=$1
skip() { echo "SKIPPED: $*"; exit 77; }

if [ "${MDNS_TEST_INSIDE:-}" != 1 ]; then
    for tool in unshare ip dbus-daemon avahi-daemon avahi-publish; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (tools/deps.sh lists its package)"
    done
    [ "$(id -u)" = 0 ] || skip "a network namespace with its own Avahi daemon needs root"
    unshare -n -m true 2>/dev/null || skip "this system allows no new network and mount namespaces"
    MDNS_TEST_INSIDE=1 exec unshare -n -m "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# A link for multicast: one end of a pair of virtual interfaces, both in this namespace.
ip link set lo up
ip link add mdns0 type veth peer name mdns1 2>/dev/null || skip "no virtual interfaces (veth) here"
ip link set mdns1 up
ip link set mdns0 multicast on up
ip addr add 10.250.0.1/24 dev mdns0

# The daemons' fixed folder, private to this mount namespace.
mkdir -p /run/avahi-daemon
mount -t tmpfs mdns-test /run/avahi-daemon

cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/> <allow own="*"/>
    <allow send_type="method_call"/> <allow send_type="signal"/>
    <allow send_type="method_return"/> <allow send_type="error"/>
    <allow receive_type="method_call"/> <allow receive_type="signal"/>
    <allow receive_type="method_return"/> <allow receive_type="error"/>
  </policy>
</busconfig>
CONF
cat >"$work/avahi.conf" <<CONF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=mdns0
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF

dbus-daemon --config-file="$work/bus.conf" --nofork >"$work/bus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/bus"
for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.05; done
avahi-daemon -f "$work/avahi.conf" --no-drop-root --no-chroot --no-rlimits >"$work/avahi.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "Server startup complete" "$work/avahi.log" && break; sleep 0.1; done
grep -q "Server startup complete" "$work/avahi.log" || skip "avahi-daemon did not start here: $(tail -1 "$work/avahi.log")"

avahi-publish -s "Bench DMM" _scpi-raw._tcp 5025 >"$work/scpi.log" 2>&1 &
pids+=($!)
avahi-publish -s "LXI Meter" _lxi._tcp 80 >"$work/lxi.log" 2>&1 &
pids+=($!)

want_scpi='TCPIP::10.250.0.1::5025::SOCKET  announced as "Bench DMM"'
want_lxi='TCPIP::10.250.0.1::INSTR  announced as "LXI Meter"'
export VELDRV_SIM_CARDS=
listing=
for _ in 1 2 3 4 5; do
    listing=$("$cli" meters)
    if grep -qF "$want_scpi" <<<"$listing" && grep -qF "$want_lxi" <<<"$listing"; then
        echo "$listing"
        exit 0
    fi
done
echo "calib-cli meters did not list both announced meters:" >&2
echo "$listing" >&2
exit 1
