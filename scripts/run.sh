#!/usr/bin/env bash
# Installs what is needed, builds and opens Tarnwick.
#   scripts/run.sh          the window, with your own settings and server lists
#   scripts/run.sh --demo   the window against simulated servers on this machine (a master and
#                           60 servers for each game, rcon password "demo"), on settings and
#                           lists of its own in a temporary folder; nothing of yours is touched
set -euo pipefail
cd "$(dirname "$0")/.."

demo=0
case "${1:-}" in
--demo) demo=1 ;;
"") ;;
*)
    echo "usage: scripts/run.sh [--demo]" >&2
    exit 2
    ;;
esac

scripts/setup.sh
build=build/default
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target tarnwick tarnwick-cli tarnwick-lab
gui=$build/app/gui/tarnwick
cli=$build/app/cli/tarnwick-cli
lab=$build/lab/tarnwick-lab

if ((!demo)); then
    exec "$gui"
fi
exec scripts/demo.sh "$gui" "$cli" "$lab"
