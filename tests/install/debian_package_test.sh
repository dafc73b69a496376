#!/usr/bin/env bash
# Builds the Debian package of the build and checks what it would put on a machine: the same
# files as an installation under /usr, desktop entries that start /usr/bin, the dependencies
# on Qt and (when a program uses it) libjpeg, the group for real cards and the linker cache.
#
# Usage: debian_package_test.sh BUILD_DIR
set -uo pipefail

build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    echo "FAIL: cpack -G DEB failed" >&2
    exit 1
fi
deb=$(ls "$work"/*.deb)
echo "package: $(basename "$deb")"

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
for file in ./usr/bin/calib ./usr/bin/settings ./usr/bin/veldrv-sim ./usr/lib/libveldrv.so.1 ./usr/lib/libveldrv.so \
    ./usr/include/veldrv.h ./usr/lib/udev/rules.d/70-veldrv.rules \
    ./usr/share/applications/kordel-calib.desktop ./usr/share/applications/kordel-settings.desktop \
    ./usr/share/icons/hicolor/scalable/apps/kordel-calib.svg \
    ./usr/share/icons/hicolor/scalable/apps/kordel-settings.svg \
    ./usr/share/icons/hicolor/48x48/apps/kordel-calib.png ./usr/share/icons/hicolor/48x48/apps/kordel-settings.png; do
    grep -qxF "$file" "$work/files" || fail "the package lacks $file"
done

dpkg-deb -x "$deb" "$work/root"
for program in calib settings; do
    entry=$work/root/usr/share/applications/kordel-$program.desktop
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the packaged kordel-$program.desktop"
    grep -qx "Exec=/usr/bin/$program" "$entry" || fail "kordel-$program.desktop does not start /usr/bin/$program"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
case "$depends" in
    *libqt6widgets6*) ;;
    *) fail "Depends does not name Qt (libqt6widgets6)" ;;
esac
for program in calib settings; do
    if readelf -d "$work/root/usr/bin/$program" | grep -q 'NEEDED.*libjpeg'; then
        case "$depends" in
            *libjpeg62-turbo*) ;;
            *) fail "$program uses libjpeg but Depends does not name libjpeg62-turbo" ;;
        esac
    fi
done

dpkg-deb -e "$deb" "$work/control"
grep -q 'groupadd --system veldrv' "$work/control/postinst" || fail "postinst does not create the group veldrv"
grep -qx 'activate-noawait ldconfig' "$work/control/triggers" || fail "the package does not refresh the linker cache"

exit $status
