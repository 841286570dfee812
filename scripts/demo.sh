#!/usr/bin/env bash
# The window against simulated servers on this machine: tarnwick-lab runs a master and 60
# servers for every game on loopback, and the window runs on settings and lists of its own in a
# temporary folder, so nothing of the user's is touched. scripts/run.sh --demo builds the
# programs and runs this:
#   scripts/demo.sh TARNWICK TARNWICK_CLI TARNWICK_LAB
# Closing the window, SIGTERM or Ctrl-C (which close the window as Exit does) stops the labs and
# removes the folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/private-settings.sh

if (($# != 3)); then
    echo "usage: scripts/demo.sh TARNWICK TARNWICK_CLI TARNWICK_LAB" >&2
    exit 2
fi
gui=$1 cli=$2 lab=$3

scratch=$(mktemp -d)
labs=()
window=
cleanup() {
    for pid in "${labs[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
# Bash runs a trap only once the command in the foreground has ended, so the window runs in the
# background and the script waits for it: a signal then reaches the window, which closes as Exit
# does, and the labs stop after it.
on_signal() {
    if [ -n "$window" ]; then
        kill -TERM "$window" 2>/dev/null || true
        wait "$window" 2>/dev/null || true
    fi
    exit "$1"
}
trap 'on_signal 130' INT
trap 'on_signal 143' TERM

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

"$gui" &
window=$!
wait "$window"
