#!/usr/bin/env bash
# calib-cli meters finds meters that announce themselves over multicast DNS: inside a network
# namespace of its own (no traffic leaves it) the test runs a private D-Bus and Avahi daemon,
# announces a raw SCPI meter and an LXI instrument on IPv4 and IPv6, and a meter reachable only
# at an IPv6 link-local address, and looks for each once in the listing, at its IPv4 address
# where it has one; then a verification measures through the link-local meter as listed, the
# simulated meter serving there.
# Usage: mdns_discovery_test.sh CALIB_CLI VELDRV_SIM
set -euo pipefail
cli=$1
sim=$2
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
# The link-local meter's address, on the same link.
ip -6 addr add fe80::5:1/64 dev mdns0 nodad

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
use-ipv6=yes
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
avahi-publish -a -R v6dmm.local fe80::5:1 >"$work/v6address.log" 2>&1 &
pids+=($!)
avahi-publish -s -H v6dmm.local "V6 DMM" _scpi-raw._tcp 5555 >"$work/v6.log" 2>&1 &
pids+=($!)

want=('TCPIP::10.250.0.1::5025::SOCKET  announced as "Bench DMM"'
      'TCPIP::10.250.0.1::INSTR  announced as "LXI Meter"'
      'TCPIP::[fe80::5:1%mdns0]::5555::SOCKET  announced as "V6 DMM"')
# Each once: neither the host's IPv6 addresses nor the two protocols it is seen over add lines.
listed_once() {
    for line in "${want[@]}"; do
        grep -qxF "$line" <<<"$listing" || return 1
    done
    [ "$(grep -c 'announced as' <<<"$listing")" = "${#want[@]}" ]
}
export VELDRV_SIM_CARDS=
listing=
for _ in 1 2 3 4 5; do
    listing=$("$cli" meters)
    listed_once && break
done
if ! listed_once; then
    echo "calib-cli meters did not list each announced meter once:" >&2
    echo "$listing" >&2
    exit 1
fi
echo "$listing"

# The link-local meter as listed is one to measure with.
export VELDRV_SIM_CARDS=48F0@E800:E400 VELDRV_SIM_DIR="$work/sim" XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" HOME="$work"
"$sim" dmm --listen '[fe80::5:1%mdns0]:5555' --card E800 --seed 1 >"$work/dmm.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q 5555 "$work/dmm.log" && break; sleep 0.05; done
resource='TCPIP::[fe80::5:1%mdns0]::5555::SOCKET'
set +e
report=$("$cli" verify E800 --meter "$resource" --range +/-10V --channels 0 --scanner 2>&1)
set -e
if ! grep -qF "veldrv-sim,Simulated DMM" <<<"$report"; then
    echo "calib-cli verify did not measure through $resource:" >&2
    echo "$report" >&2
    exit 1
fi
