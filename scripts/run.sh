#!/usr/bin/env bash
# Installs what is needed, builds and opens Tarnwick.
#   scripts/run.sh          the window, with your own settings and server lists
#   scripts/run.sh --demo   the window against simulated servers on this machine (a master and
#                           60 servers for each game, rcon password "demo"), on settings and
#                           lists of its own in a temporary folder; nothing of yours is touched
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/private-settings.sh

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

scratch=$(mktemp -d)
labs=()
cleanup() {
    for pid in "${labs[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# start_lab GAME SERVERS [master]: simulated servers on loopback, on ports the system picks so
# that nothing already listening is in the way, and with "master" the game's master too; returns
# once the lab has said where it listens.
start_lab() {
    local log="$scratch/$1.log" options=()
    [ -n "${3:-}" ] && options=(--master-port 0)
    "$lab" --game "$1" --servers "$2" --silent 5 --broken 3 --latency 15 --jitter 40 \
        --seed 7 --port 0 --rcon-password demo "${options[@]}" >"$log" 2>&1 &
    labs+=($!)
    for _ in $(seq 200); do
        # The lab's last word on starting is the line saying where it listens.
        grep -q " servers on " "$log" && return 0
        kill -0 "${labs[-1]}" 2>/dev/null || break
        sleep 0.05
    done
    echo "tarnwick-lab for $1 did not start:" >&2
    cat "$log" >&2
    exit 1
}

# master_port GAME: the port of the master that start_lab started for the game.
master_port() {
    sed -n 's,.*\(master on \|list server http://\)127\.0\.0\.1:\([0-9]*\).*,\2,p' \
        "$scratch/$1.log"
}

# A master and 60 servers for every game.
use_private_settings "$scratch"
for entry in "${tarnwick_games[@]}"; do
    short=${entry%%|*} name=${entry#*|}
    start_lab "$short" 60 master
    point_master "$cli" "$name" 127.0.0.1 "$(master_port "$short")"
    "$cli" config set "Settings/Games/$name/IsInstalled" 1 >/dev/null
done
"$cli" config set Settings/FirstTimeSetup 0 >/dev/null
"$cli" config set Settings/CurrentGame 3 >/dev/null # Quake 3
echo "demo: ${#labs[@]} games with 60 simulated servers each; settings in $XDG_CONFIG_HOME"
echo "demo: the servers' rcon password (Server > Remote console...) is \"demo\""

"$gui"
