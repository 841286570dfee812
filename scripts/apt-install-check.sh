#!/usr/bin/env bash
# Installs the package built by scripts/package.sh with apt on this machine (as root), checks
# that the installed programs start and find their shared data, then removes it again. Changes
# the system, so it is not part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/private-settings.sh

debs=(build/default/packages/tarnwick_*.deb)
[ -f "${debs[0]}" ] || { echo "no package: run scripts/package.sh first" >&2; exit 1; }
if dpkg-query -W tarnwick >/dev/null 2>&1; then
    echo "tarnwick is installed already; remove it first" >&2
    exit 1
fi

scratch=$(mktemp -d)
cleanup() {
    apt-get remove -y -qq tarnwick >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "./${debs[0]}"
dpkg -L tarnwick

use_private_settings "$scratch"
tarnwick-cli --help >/dev/null
tarnwick-cli country 193.0.6.139
# From the installed folder, not the source tree: the shared data lies in /usr/share/tarnwick.
if command -v strace >/dev/null; then
    TARNWICK_RESOURCE_DIR=/nonexistent strace -f -e trace=openat -o "$scratch/trace" \
        tarnwick-cli country 193.0.6.139 >/dev/null
    grep -q 'openat(.*"/usr/share/tarnwick/IPData.dat"' "$scratch/trace" ||
        { echo "tarnwick-cli did not read /usr/share/tarnwick/IPData.dat" >&2; exit 1; }
fi
tarnwick-lab --help >/dev/null

if command -v tarnwick >/dev/null; then
    for entry in "${tarnwick_games[@]}"; do
        point_master tarnwick-cli "${entry#*|}" 127.0.0.1 9
    done
    status=0
    QT_QPA_PLATFORM=offscreen timeout 5 tarnwick >"$scratch/gui.log" 2>&1 || status=$?
    [ "$status" -eq 124 ] || { cat "$scratch/gui.log" >&2; echo "tarnwick did not start" >&2; exit 1; }
    echo "tarnwick started and ran until stopped"
fi
echo "apt install check passed"
