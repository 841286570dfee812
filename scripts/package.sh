#!/usr/bin/env bash
# Builds the Debian package from the default build into build/default/packages/ and checks it:
# unpacked into a scratch root, it holds the programs, the shared data, the icons (and with the
# window program its desktop entry and AppStream description, which must validate), and the
# programs start from there. Run after the default build (scripts/test.sh does).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/private-settings.sh

build=build/default
rm -rf "$build/packages"
log=$PWD/$build/cpack.log
if ! (cd "$build" && cpack --config CPackConfig.cmake >"$log" 2>&1); then
    cat "$log" >&2
    exit 1
fi
debs=("$build"/packages/tarnwick_*.deb)
deb=${debs[0]}
echo "package: $deb ($(du -h "$deb" | cut -f1))"
dpkg-deb --field "$deb" Package Version Depends

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg-deb -x "$deb" "$root"

fail() {
    echo "package check: $*" >&2
    exit 1
}
expected=(usr/bin/tarnwick usr/bin/tarnwick-cli usr/bin/tarnwick-lab
    usr/share/applications/org.corvane.Tarnwick.desktop
    usr/share/metainfo/org.corvane.Tarnwick.metainfo.xml
    usr/share/tarnwick/IPData.dat usr/share/tarnwick/IPData.NOTICE.md
    usr/share/tarnwick/IPData6.dat usr/share/tarnwick/IPData6.NOTICE.md
    usr/share/tarnwick/flags.png usr/share/tarnwick/flags.NOTICE.md
    usr/share/icons/hicolor/scalable/apps/org.corvane.Tarnwick.svg)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x$size/apps/org.corvane.Tarnwick.png")
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "$file is missing"
done

"$root/usr/bin/tarnwick-cli" --help >/dev/null || fail "tarnwick-cli --help failed"
"$root/usr/bin/tarnwick-lab" --help >/dev/null || fail "tarnwick-lab --help failed"
"$root/usr/bin/tarnwick-cli" country 193.0.6.139 >/dev/null || fail "tarnwick-cli country failed"

desktop-file-validate "$root/usr/share/applications/org.corvane.Tarnwick.desktop"
appstreamcli validate --no-net --strict \
    "$root/usr/share/metainfo/org.corvane.Tarnwick.metainfo.xml" >/dev/null
# It starts and keeps running, on settings of its own whose masters are all on loopback.
use_private_settings "$scratch/home"
for entry in "${tarnwick_games[@]}"; do
    point_master "$root/usr/bin/tarnwick-cli" "${entry#*|}" 127.0.0.1 9
done
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$root/usr/bin/tarnwick" >"$scratch/gui.log" 2>&1 ||
    status=$?
if [ "$status" -ne 124 ]; then
    cat "$scratch/gui.log" >&2
    fail "tarnwick ended with status $status instead of running"
fi
echo "package check passed"
