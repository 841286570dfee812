#!/usr/bin/env bash
# Installs what is needed, builds, and shows Tarnwick at work: it starts a lab of simulated
# Quake 3 servers on loopback and queries them with tarnwick-cli.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

bin=build/default
addresses=$(mktemp)
"$bin/lab/tarnwick-lab" --game "${GAME:-quake3}" --servers 40 --silent 10 --port 27960 \
    --addresses "$addresses" &
lab=$!
trap 'kill $lab 2>/dev/null; rm -f "$addresses"' EXIT
for _ in $(seq 100); do [ -s "$addresses" ] && break; sleep 0.1; done

"$bin/app/cli/tarnwick-cli" query --game "${GAME:-quake3}" - <"$addresses" || true
