#!/usr/bin/env bash
# tarnwick-cli lan for real: in a network namespace made here, a veth pair leads to a second
# namespace where lab servers listen on every address, and the search goes out as a real
# broadcast (to the far side's broadcast address, then to every interface the program finds
# itself, IPv6 all-nodes group included). Where the machine refuses namespaces, the search runs
# against lab servers on loopback instead, and the output says which ran. No broadcast ever
# leaves a namespace this test made.
set -euo pipefail
lab=$1
cli=$2

fail() { echo "FAIL: $*"; exit 1; }

# Waits until the lab wrote its address file.
await_lab() { # pid file log
    for _ in $(seq 200); do
        [ -s "$2" ] && return 0
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    echo "the lab did not start:"; cat "$3"; exit 1
}

# The servers of a --json answer, "host:port" sorted, each of them answered.
servers_of() { # json-file
    python3 - "$1" <<'PY'
import json, sys
servers = json.load(open(sys.argv[1]))
for s in servers:
    assert s["answered"] is True and s["ping"] < 9999, s
print(" ".join(sorted(s["server"] for s in servers)))
PY
}

if [ "${1:-}" = "--near-side" ]; then
    # Inside the near namespace: its own loopback and no way to the machine's network.
    shift
    lab=$1
    cli=$2
    work=$3
    unset DBUS_SESSION_BUS_ADDRESS
    export XDG_CONFIG_HOME="$work/config"
    ip link set lo up
    # The far side: a namespace of its own, kept alive by a sleeper.
    unshare -n sleep 600 &
    far=$!
    pids=("$far")
    trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
    sleep 0.2
    in_far() { nsenter -t "$far" -n "$@"; }
    ip link add lan-near type veth peer name lan-far netns "$far"
    # No link-local addresses: the IPv6 answers then come from the far side's own address,
    # which a list can hold, as from a server with a routable IPv6 address.
    ip link set lan-near addrgenmode none
    in_far ip link set lan-far addrgenmode none
    ip addr add 10.77.0.1/24 broadcast + dev lan-near
    ip addr add fd77::1/64 dev lan-near nodad
    ip link set lan-near up
    in_far ip link set lo up
    in_far ip addr add 10.77.0.2/24 broadcast + dev lan-far
    in_far ip addr add fd77::2/64 dev lan-far nodad
    in_far ip link set lan-far up

    # Two Quake 3 servers on the usual ports, one on a port a search does not try; all on
    # every address of the far side (IPv4 and IPv6), as a server listens.
    # nsenter becomes the lab (no fork), so that its process id is the lab's.
    nsenter -t "$far" -n "$lab" --game quake3 --servers 2 --seed 4 --host :: --port 27960 \
        --addresses "$work/usual.txt" 2>"$work/usual.log" &
    pids+=("$!")
    await_lab "$!" "$work/usual.txt" "$work/usual.log"
    nsenter -t "$far" -n "$lab" --game quake3 --servers 1 --seed 5 --host :: --port 27990 \
        --addresses "$work/other.txt" 2>"$work/other.log" &
    pids+=("$!")
    await_lab "$!" "$work/other.txt" "$work/other.log"

    # 1. The far side's broadcast address, named on the command line.
    status=0
    "$cli" lan --game quake3 --address 10.77.0.255 --json --data-dir "$work/named" \
        >"$work/named.json" 2>"$work/named.err" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/named.err"; fail "named broadcast: exit $status"; }
    found=$(servers_of "$work/named.json")
    [ "$found" = "10.77.0.2:27960 10.77.0.2:27961" ] || fail "named broadcast found: $found"
    echo "broadcast to 10.77.0.255 found: $found"
    "$cli" list --game quake3 --group lan --json --data-dir "$work/named" >"$work/list.json"
    [ "$(servers_of "$work/list.json")" = "$found" ] || fail "the list's group lan differs"
    # A port of the address's own: only that one.
    "$cli" lan --game quake3 --address 10.77.0.255:27990 --json --data-dir "$work/named" \
        >"$work/port.json" 2>/dev/null || fail "named port: exit status"
    [ "$(servers_of "$work/port.json")" = "10.77.0.2:27990" ] || fail "named port"
    # Found again: still one record each, now three in the group.
    "$cli" lan --game quake3 --address 10.77.0.255 --data-dir "$work/named" >/dev/null 2>&1
    "$cli" list --game quake3 --json --data-dir "$work/named" >"$work/all.json"
    [ "$(servers_of "$work/all.json")" = "10.77.0.2:27960 10.77.0.2:27961 10.77.0.2:27990" ] ||
        fail "servers found twice were listed twice"

    # 2. The default: every interface the program finds (lan-near's broadcast address and the
    # all-nodes group on it), as a user at a LAN party runs it; the setting is empty.
    "$cli" config set Settings/LanAddresses "" >/dev/null
    status=0
    "$cli" lan --game quake3 --json --data-dir "$work/default" >"$work/default.json" \
        2>"$work/default.err" || status=$?
    [ "$status" -eq 0 ] || { cat "$work/default.err"; fail "default search: exit $status"; }
    found=$(servers_of "$work/default.json")
    [ "$found" = "10.77.0.2:27960 10.77.0.2:27961 [fd77::2]:27960 [fd77::2]:27961" ] ||
        fail "default search found: $found"
    echo "search of every interface found: $found"

    # 3. The setting names the addresses; a game without servers there finds none (exit 1).
    "$cli" config set Settings/LanAddresses "10.77.0.255, 192.0.2.1" >/dev/null
    status=0
    "$cli" lan --game warsow --data-dir "$work/none" >"$work/none.out" 2>"$work/none.err" ||
        status=$?
    [ "$status" -eq 1 ] || fail "no servers: exit $status"
    grep -qx "No LAN servers found." "$work/none.err" || fail "no servers: $(cat "$work/none.err")"
    status=0
    "$cli" lan --game quake3 --data-dir "$work/setting" >"$work/setting.out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "setting: exit $status"
    [ "$(grep -c '^' "$work/setting.out")" -eq 3 ] || fail "setting: $(cat "$work/setting.out")"
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
    echo "ran: in a network namespace of its own, with a real broadcast over a veth pair"
    exec_status=0
    unshare -n bash "$0" --near-side "$lab" "$cli" "$work" || exec_status=$?
    exit "$exec_status"
fi

# The fallback: lab servers on loopback, the search sent to their addresses.
echo "ran: on loopback only (this machine refuses network namespaces here)"
export XDG_CONFIG_HOME="$work/config"
"$lab" --game quake3 --servers 2 --seed 4 --port 0 --addresses "$work/lab.txt" \
    2>"$work/lab.log" &
labpid=$!
trap 'kill "$labpid" 2>/dev/null || true; rm -rf "$work"' EXIT
await_lab "$labpid" "$work/lab.txt" "$work/lab.log"
args=()
while read -r address; do args+=(--address "$address"); done <"$work/lab.txt"
"$cli" lan --game quake3 "${args[@]}" --json --data-dir "$work/data" >"$work/found.json" ||
    fail "loopback search: exit status"
found=$(servers_of "$work/found.json")
[ "$found" = "$(sort "$work/lab.txt" | tr '\n' ' ' | sed 's/ $//')" ] || fail "found: $found"
echo "search of loopback found: $found"
