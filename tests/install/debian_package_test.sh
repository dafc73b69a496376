#!/usr/bin/env bash
# Builds the three Debian packages of the build and checks what they would put on a machine:
# the library in the multiarch folder, its development files (header, link, pkg-config file
# with which a program builds), the programs under their installed names with a manual page
# each and desktop entries that start them, the dependencies between the packages and on Qt
# and libjpeg, the narrow udev rule, the group, the linker cache, what removal takes back, and
# lintian's verdict: no error and no warning.
#
# Usage: debian_package_test.sh BUILD_DIR
set -uo pipefail

build=$(cd "$1" && pwd)
tests=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB failed" >&2
    exit 1
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
lib=./usr/lib/$multiarch
packages=(libveldrv1 libveldrv-dev kordel-cards)
for package in "${packages[@]}"; do
    deb=$work/${package}_${version}_$arch.deb
    if [ ! -f "$deb" ]; then
        fail "no package $(basename "$deb"); cpack made: $(cd "$work" && ls ./*.deb)"
        exit 1
    fi
    dpkg-deb -c "$deb" | awk '{print $6}' | sed 's/ -> .*//' >"$work/$package.files"
    dpkg-deb -x "$deb" "$work/root"
    dpkg-deb -e "$deb" "$work/control-$package"
done
[ "$(ls "$work"/*.deb | wc -l)" -eq 3 ] || fail "cpack made more than the three packages: $(ls "$work"/*.deb)"

# What each package must hold (its copyright file and changelog besides).
expect() {
    local package=$1 file
    shift
    for file in "$@" "./usr/share/doc/$package/copyright" "./usr/share/doc/$package/changelog.gz"; do
        grep -qxF "$file" "$work/$package.files" || fail "$package lacks $file"
    done
}
expect libveldrv1 "$lib/libveldrv.so.1"
expect libveldrv-dev ./usr/include/veldrv.h "$lib/libveldrv.so" "$lib/pkgconfig/veldrv.pc"
expect kordel-cards ./usr/bin/kordel-calib ./usr/bin/kordel-settings ./usr/bin/veldrv-sim \
    ./usr/bin/kordel-calib-cli ./usr/share/bash-completion/completions/kordel-calib-cli \
    ./usr/lib/udev/rules.d/70-veldrv.rules \
    ./usr/share/applications/kordel-calib.desktop ./usr/share/applications/kordel-settings.desktop \
    ./usr/share/icons/hicolor/scalable/apps/kordel-calib.svg ./usr/share/icons/hicolor/scalable/apps/kordel-settings.svg \
    ./usr/share/icons/hicolor/48x48/apps/kordel-calib.png ./usr/share/icons/hicolor/48x48/apps/kordel-settings.png
# No file in two packages, so that they install side by side.
shared=$(grep -hv '/$' "$work"/*.files | sort | uniq -d)
[ -z "$shared" ] || fail "files in more than one package: $shared"

# Every program has its manual page; none keeps its build folder name.
for program in "$work/root/usr/bin"/*; do
    name=$(basename "$program")
    [ -f "$work/root/usr/share/man/man1/$name.1.gz" ] || fail "$name has no manual page"
    man -l "$work/root/usr/share/man/man1/$name.1.gz" >/dev/null 2>&1 || fail "the manual page of $name does not render"
done
for name in calib settings; do
    [ ! -e "$work/root/usr/bin/$name" ] || fail "/usr/bin/$name is installed under its build folder name"
done

for program in calib settings; do
    entry=$work/root/usr/share/applications/kordel-$program.desktop
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the packaged kordel-$program.desktop"
    grep -qx "Exec=/usr/bin/kordel-$program" "$entry" || fail "kordel-$program.desktop does not start /usr/bin/kordel-$program"
done

# Dependencies: between the packages at the same version, and on what the programs link.
depends_of() { dpkg-deb -f "$work/${1}_${version}_$arch.deb" Depends; }
for package in libveldrv-dev kordel-cards; do
    case "$(depends_of $package)" in
        *"libveldrv1 (= $version)"*) ;;
        *) fail "$package does not depend on libveldrv1 (= $version): $(depends_of $package)" ;;
    esac
done
depends=$(depends_of kordel-cards)
case "$depends" in
    *libqt6widgets6*) ;;
    *) fail "kordel-cards does not depend on Qt (libqt6widgets6): $depends" ;;
esac
for program in kordel-calib kordel-settings; do
    if readelf -d "$work/root/usr/bin/$program" | grep -q 'NEEDED.*libjpeg'; then
        case "$depends" in
            *libjpeg62-turbo*) ;;
            *) fail "$program uses libjpeg but kordel-cards does not depend on libjpeg62-turbo" ;;
        esac
    fi
done

# A program of one's own builds and links against the development package.
cat >"$work/client.c" <<'C'
#include <veldrv.h>
int main(void) { return GetNumCards() < 0; }
C
flags=$(PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR="$work/root/usr/lib/$multiarch/pkgconfig" \
    PKG_CONFIG_SYSROOT_DIR="$work/root" pkg-config --cflags --libs veldrv) || fail "pkg-config does not know veldrv"
# shellcheck disable=SC2086
cc -o "$work/client" "$work/client.c" $flags 2>"$work/cc.log" || { cat "$work/cc.log" >&2; fail "a client does not build with veldrv.pc"; }

# The udev rule opens the two I/O port files the library uses, nothing else.
rule=$work/root/usr/lib/udev/rules.d/70-veldrv.rules
opened=$(grep -v '^#' "$rule" | grep -oE 'resource[][0-9*?-]*' | sort -u | tr '\n' ' ')
[ "$opened" = "resource2 resource3 " ] || fail "the udev rule touches $opened, not resource2 and resource3 alone"

grep -q 'groupadd --system veldrv' "$work/control-kordel-cards/postinst" || fail "postinst does not create the group veldrv"
grep -qx 'activate-noawait ldconfig' "$work/control-libveldrv1/triggers" || fail "libveldrv1 does not refresh the linker cache"

# Removal on a machine with a card: udev reloads its rules and the card's port files are
# root's alone again. Run in a private mount namespace over a fake device folder, /run and
# /etc/group, with a udevadm that notes its calls.
if unshare --mount --fork true 2>/dev/null; then
    fake=$work/removal
    mkdir -p "$fake/devices/0000:03:00.0" "$fake/devices/0000:04:00.0" "$fake/bin" "$fake/run"
    echo 0x48f0 >"$fake/devices/0000:03:00.0/device"
    echo 0x1234 >"$fake/devices/0000:04:00.0/device"
    for device in 0000:03:00.0 0000:04:00.0; do
        for bar in 0 2 3; do
            touch "$fake/devices/$device/resource$bar"
            chmod 0660 "$fake/devices/$device/resource$bar"
        done
    done
    printf '#!/bin/sh\necho "$*" >>%s/udevadm.log\n' "$fake" >"$fake/bin/udevadm"
    chmod +x "$fake/bin/udevadm"
    { cat /etc/group; echo "veldrv:x:987654:"; } >"$fake/group"
    unshare --mount --fork sh -c '
        fake=$1 postrm=$2
        mount --bind "$fake/group" /etc/group &&
        mount -t tmpfs tmpfs /run && mkdir /run/udev &&
        mount --bind "$fake/devices" /sys/bus/pci/devices &&
        for file in /sys/bus/pci/devices/*/resource*; do chgrp veldrv "$file"; done &&
        PATH="$fake/bin:$PATH" sh "$postrm" remove' sh "$fake" "$work/control-kordel-cards/postrm" ||
        fail "postrm remove failed"
    grep -qx 'control --reload' "$fake/udevadm.log" 2>/dev/null || fail "postrm does not reload the udev rules"
    for bar in 0 2 3; do
        got=$(stat -c '%g %a' "$fake/devices/0000:03:00.0/resource$bar")
        [ "$got" = "0 600" ] || fail "after removal the card's resource$bar has group and mode $got, not 0 600"
        got=$(stat -c '%g' "$fake/devices/0000:04:00.0/resource$bar")
        [ "$got" = 987654 ] || fail "removal changed resource$bar of a device of another family"
    done
else
    echo "removal not tried: no private mount namespace here"
fi

# Every package passes the project on under its licence: the Expat text of the copyright file
# is the LICENSE file's, word for word.
license_text=$(sed -n '/^Permission is hereby granted/,$p' "$tests/../../LICENSE")
for package in "${packages[@]}"; do
    copyright=$work/root/usr/share/doc/$package/copyright
    grep -qx 'License: Expat' "$copyright" || fail "the copyright file of $package names no Expat licence"
    packaged=$(awk '/^License: Expat$/ { n++ } n == 2 && /^ / { sub(/^ /, ""); print ($0 == "." ? "" : $0) }' "$copyright")
    [ "$packaged" = "$license_text" ] || fail "the Expat text in the copyright file of $package differs from LICENSE"
done

# lintian: no error, no warning.
if ! lintian --tag-display-limit 0 "$work"/*.deb >"$work/lintian.log" 2>&1; then
    :   # its exit status also counts what is shown below
fi
if grep -E '^[EW]: ' "$work/lintian.log" >&2; then
    fail "lintian finds errors or warnings (above)"
fi

exit $status
