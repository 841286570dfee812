#!/usr/bin/env bash
# Installs what is needed, builds and opens Tarnwick.
#   scripts/run.sh          the window, with your own settings and server lists
#   scripts/run.sh --demo   the window against simulated servers on this machine (a master and
#                           60 servers for each game), on settings and lists of its own in a
#                           temporary folder; nothing of yours is touched
# Until this tree builds the window program, both query the simulated servers with
# tarnwick-cli instead (GAME=et or another game name picks the game).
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
gui=$(gui_program "$build")
targets=(tarnwick-cli tarnwick-lab)
[ -n "$gui" ] && targets+=(tarnwick)
cmake --build --preset default -j "$(nproc)" --target "${targets[@]}"
cli=$build/app/cli/tarnwick-cli
lab=$build/lab/tarnwick-lab

if ((!demo)) && [ -n "$gui" ]; then
    exec "$build/$gui"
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

# start_lab GAME FIRST_PORT SERVERS [MASTER_PORT]: simulated servers on loopback, and the game's
# master when a port is given; returns once every server is listening.
start_lab() {
    local addresses="$scratch/$1.txt" options=()
    [ -n "${4:-}" ] && options=(--master-port "$4")
    "$lab" --game "$1" --servers "$3" --silent 5 --broken 3 --latency 15 --jitter 40 \
        --seed 7 --port "$2" --addresses "$addresses" "${options[@]}" >"$scratch/$1.log" 2>&1 &
    labs+=($!)
    for _ in $(seq 200); do
        [ -s "$addresses" ] && return 0
        kill -0 "${labs[-1]}" 2>/dev/null || break
        sleep 0.05
    done
    echo "tarnwick-lab for $1 did not start:" >&2
    cat "$scratch/$1.log" >&2
    exit 1
}

if ((!demo)); then
    # Until the window exists: query 40 simulated servers from the terminal.
    game=${GAME:-quake3}
    start_lab "$game" 27960 40
    "$cli" query --game "$game" - <"$scratch/$game.txt" || true
    exit 0
fi

# A master and 60 servers per game, each game on ports of its own from DEMO_PORT (41000) up.
use_private_settings "$scratch"
port=${DEMO_PORT:-41000}
for entry in "${tarnwick_games[@]}"; do
    short=${entry%%|*} name=${entry#*|}
    start_lab "$short" "$port" 60 $((port + 99))
    point_master "$cli" "$name" 127.0.0.1 $((port + 99))
    "$cli" config set "Settings/Games/$name/IsInstalled" 1 >/dev/null
    port=$((port + 100))
done
"$cli" config set Settings/FirstTimeSetup 0 >/dev/null
"$cli" config set Settings/CurrentGame 3 >/dev/null # Quake 3
echo "demo: ${#labs[@]} games with 60 simulated servers each; settings in $XDG_CONFIG_HOME"

if [ -n "$gui" ]; then
    "$build/$gui"
else
    game=${GAME:-quake3}
    "$cli" refresh --game "$game"
    "$cli" list --game "$game"
fi
