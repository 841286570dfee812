#!/usr/bin/env bash
# tarnwick-cli against tarnwick-lab, as a user runs them: every game, answering, silent and
# broken servers, readable and JSON output, exit statuses.
set -euo pipefail
lab=$1
cli=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

start_lab() { # name game args...
    local name=$1
    shift
    "$lab" --game "$@" --port 0 --addresses "$work/$name.txt" 2>"$work/$name.log" &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 200); do
        [ -s "$work/$name.txt" ] && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if grep -q "unknown game" "$work/$name.log"; then
        echo "skipped $name: the lab does not simulate it"
        return 2
    fi
    echo "lab $name did not start"; cat "$work/$name.log"; return 1
}

fail() { echo "FAIL: $*"; exit 1; }

for game in $("$cli" query --game nonsense 127.0.0.1:1 2>&1 | sed 's/.*use one of //; s/,//g'); do
    # A dpmaster-style answer has no end marker, so the fetch waits out the master's time-out;
    # et and warsow masters end theirs with EOF instead.
    style=()
    case "$game" in et | warsow) style=(--master-style eot) ;; esac
    started=0
    start_lab "$game" "$game" --servers 30 --seed 11 --master-port 0 --rcon-password e2e-rcon \
        "${style[@]}" || started=$?
    [ "$started" -eq 2 ] && continue
    [ "$started" -eq 0 ] || exit 1
    status=0
    "$cli" query --game "$game" - <"$work/$game.txt" >"$work/$game.out" || status=$?
    [ "$status" -eq 0 ] || fail "$game: exit status $status with every server answering"
    [ "$(wc -l <"$work/$game.out")" -eq 30 ] || fail "$game: expected 30 lines"
    if grep -q "no reply" "$work/$game.out"; then fail "$game: a server did not answer"; fi

    status=0
    "$cli" query --json --game "$game" - <"$work/$game.txt" >"$work/$game.json" || status=$?
    [ "$status" -eq 0 ] || fail "$game: JSON exit status $status"
    python3 - "$work/$game.json" <<'PY'
import json, sys
servers = json.load(open(sys.argv[1]))
assert len(servers) == 30, len(servers)
for s in servers:
    assert s["answered"] is True and s["ping"] < 9999, s["server"]
    assert s["info"]["server"] == s["server"]
    assert isinstance(s["players"], list) and isinstance(s["bots"], int)
PY

    # The game's master lists the lab's servers of the requested protocol; a second fetch
    # adds none of them again.
    if [ "$game" = etqw ]; then
        endpoint=(--url "$(grep -o 'http://[^ ]*' "$work/$game.log")")
    else
        endpoint=(--master "$(sed -n 's/.*master on \([0-9.:]*\).*/\1/p' "$work/$game.log")")
    fi
    for run in first second; do
        "$cli" master --game "$game" "${endpoint[@]}" --data-dir "$work/data" --json \
            >"$work/$game-$run.json" || fail "$game: master exit status $?"
    done
    python3 - "$work/$game-first.json" "$work/$game-second.json" "$work/$game.txt" <<'PY' \
        || fail "$game: master lists"
import json, sys
first, second = (json.load(open(name)) for name in sys.argv[1:3])
served = set(open(sys.argv[3]).read().split())
assert first["added"], "the master listed nothing"
assert set(first["added"]) <= served and len(set(first["added"])) == len(first["added"])
assert first["total"] == len(first["added"])
assert second["added"] == [] and second["total"] == first["total"], second
PY
    ls "$work/data/"*.xml >/dev/null || fail "$game: no list file"

    # The remote console of a server: its reply, and a wrong password's exit status.
    server=$(head -1 "$work/$game.txt")
    printf 'e2e-rcon\n' | "$cli" rcon --game "$game" --password-stdin "$server" serverinfo \
        >"$work/$game-rcon.out" || fail "$game: rcon exit status $?"
    grep -q "^Server info settings:" "$work/$game-rcon.out" || fail "$game: rcon reply"
    status=0
    printf 'wrong\n' | "$cli" rcon --game "$game" --password-stdin "$server" status \
        >/dev/null 2>"$work/$game-rcon.err" || status=$?
    [ "$status" -eq 1 ] && grep -q "refused the rcon password" "$work/$game-rcon.err" \
        || fail "$game: rcon with a wrong password"
done

# A master that does not answer, or a list server's HTTP error, is a failure: one line on
# standard error, exit status 1, and the stored list as it was.
start_lab silentmaster doom3 --servers 3 --seed 2 --master-port 0 --master-broken silent
start_lab notfound etqw --servers 3 --seed 2 --master-port 0 --master-broken 404
failed_fetch() { # name game list-file says args...
    local name=$1 game=$2 list=$3 says=$4
    shift 4
    local before status=0
    before=$(md5sum <"$work/data/$list")
    "$cli" master --game "$game" "$@" --data-dir "$work/data" >"$work/$name.out" \
        2>"$work/$name.err" || status=$?
    [ "$status" -eq 1 ] || fail "$name: master exit status $status, expected 1"
    [ "$(cat "$work/$name.err")" = "tarnwick-cli: $says" ] || fail "$name: $(cat "$work/$name.err")"
    [ ! -s "$work/$name.out" ] || fail "$name: printed $(cat "$work/$name.out")"
    [ "$(md5sum <"$work/data/$list")" = "$before" ] || fail "$name: the list file changed"
}
master=$(sed -n 's/.*master on \([0-9.:]*\).*/\1/p' "$work/silentmaster.log")
failed_fetch silentmaster doom3 D3Servers.xml "the master server at $master did not answer" \
    --master "$master"
url=$(grep -o 'http://[^ ]*' "$work/notfound.log")
failed_fetch notfound etqw ETQWServers.xml \
    "the list server at $url answered with HTTP status 404" --url "$url"

# Silent and broken servers read as not answering; the exit status says so.
start_lab broken quake3 --servers 20 --silent 20 --broken 30 --delay 100 --seed 5
status=0
"$cli" query --game quake3 - <"$work/broken.txt" >"$work/broken.out" || status=$?
[ "$status" -eq 1 ] || fail "broken: exit status $status, expected 1"
grep -q "no reply" "$work/broken.out" || fail "broken: no silent server reported"
grep -q "wrong reply" "$work/broken.out" || fail "broken: no wrong header reported"

# Usage errors exit with 2 and one line.
for args in "query --game quake5 127.0.0.1:1" "query --game et" "query --game et 127.0.0.1" "frobnicate"; do
    status=0
    # shellcheck disable=SC2086
    "$cli" $args >/dev/null 2>"$work/usage.err" || status=$?
    [ "$status" -eq 2 ] || fail "'$args': exit status $status, expected 2"
    [ "$(wc -l <"$work/usage.err")" -eq 1 ] || fail "'$args': expected one line on stderr"
done

# A usage error quotes the command line with its control characters replaced.
status=0
"$cli" $'\e]0;title\a\e[31m' >/dev/null 2>"$work/escape.err" || status=$?
[ "$status" -eq 2 ] || fail "escape sequences: exit status $status, expected 2"
[ "$(cut -d: -f1-2 "$work/escape.err")" = 'tarnwick-cli: unknown command "?]0;title??[31m"' ] \
    || fail "escape sequences reached the terminal: $(cat -v "$work/escape.err")"

# A name that does not resolve; its label is too long for DNS, so no query leaves the machine.
unresolvable=this-label-is-longer-than-dns-allows-so-the-lookup-fails-before-any-query-is-sent.invalid
status=0
"$cli" query --game et "$unresolvable:27960" >"$work/resolve.out" || status=$?
[ "$status" -eq 1 ] && grep -q "cannot resolve" "$work/resolve.out" || fail "unresolvable name"
# The commands over the document, with settings in a private config folder and a data folder
# of their own.
export XDG_CONFIG_HOME="$work/config"
data=(--data-dir "$work/docdata")
start_lab doc quake3 --servers 40 --silent 10 --seed 21 --master-port 0 --master-style eot
master=$(sed -n 's/.*master on \([0-9.:]*\).*/\1/p' "$work/doc.log")
"$cli" config set Settings/FastRefresh 0 || fail "config set"
[ "$("$cli" config get settings/fastrefresh)" = 0 ] || fail "config get"
status=0
"$cli" config set Settings/QueryServerCount 21 2>"$work/config.err" || status=$?
[ "$status" -eq 2 ] && grep -q "from 1 to 20" "$work/config.err" || fail "config range"
status=0
"$cli" config get Settings/Games/Quake3/IsInstalled 2>"$work/config.err" || status=$?
[ "$status" -eq 2 ] && grep -q "unknown setting" "$work/config.err" || fail "config unknown key"

"$cli" refresh --game quake3 --master "$master" "${data[@]}" --json >"$work/refresh.json" \
    || fail "refresh exit status $?"
"$cli" list --game quake3 "${data[@]}" --json >"$work/list.json" || fail "list exit status $?"
"$cli" list --game quake3 "${data[@]}" --hide empty --tv --json >"$work/list-tv.json" \
    || fail "list --hide --tv exit status $?"
python3 - "$work/refresh.json" "$work/list.json" "$work/list-tv.json" "$work/doc.txt" <<'PY' \
    || fail "refresh and list"
import json, sys
refresh, listed, tv = (json.load(open(name)) for name in sys.argv[1:4])
served = set(open(sys.argv[4]).read().split())
assert refresh["added"] > 0 and refresh["queried"] == refresh["added"], refresh
assert 0 < refresh["answered"] < refresh["queried"], refresh
assert refresh["listed"] == refresh["added"] and not refresh["cancelled"], refresh
assert {s["server"] for s in listed} <= served and listed, listed
assert all(s["info"].get("game") != "GTV3" for s in listed)
assert all(s["info"].get("game") == "GTV3" and len(s["players"]) > s["bots"] for s in tv)
PY
"$cli" list --game quake3 "${data[@]}" >"$work/list.txt" || fail "readable list"
head -1 "$work/list.txt" | grep -q "^Nationality  Passworded  Server IP" || fail "list header"

# The servers the master did not list (another protocol) come in by import.
python3 - "$work/docdata/Q3Servers.xml" "$work/doc.txt" >"$work/import.txt" <<'PY'
import re, sys
listed = set("%s:%s" % m for m in re.findall(r'host="([^"]*)" port="(\d+)"', open(sys.argv[1]).read()))
for line in open(sys.argv[2]).read().split():
    if line not in listed:
        print(line)
PY
[ -s "$work/import.txt" ] || fail "every lab server was listed: nothing to import"
"$cli" import --game quake3 "${data[@]}" "$work/import.txt" >"$work/import.out" \
    || fail "import exit status $?"
grep -qx "Successfully imported $(wc -l <"$work/import.txt") servers" "$work/import.out" \
    || fail "import message: $(cat "$work/import.out")"
status=0
"$cli" import --game quake3 "${data[@]}" "$work/import.txt" 2>"$work/import.err" || status=$?
[ "$status" -eq 1 ] && grep -q "No new servers were found" "$work/import.err" || fail "re-import"

first=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[0]["server"])' \
    "$work/list.json")
"$cli" favourite --game quake3 "${data[@]}" add Clan "$first" >/dev/null || fail "favourite add"
"$cli" list --game quake3 "${data[@]}" --json --group clan >"$work/clan.json"
[ "$(python3 -c 'import json, sys; print(*[s["server"] for s in json.load(open(sys.argv[1]))])' \
    "$work/clan.json")" = "$first" ] || fail "favourite group"
printf 's3cret\n' | "$cli" password --game quake3 "${data[@]}" "$first" >/dev/null 2>&1 \
    || fail "password"
grep -q s3cret "$work/docdata/Q3Servers.xml" && fail "a password reached the list file"
"$cli" delete-old --game quake3 "${data[@]}" >"$work/delete.out" || fail "delete-old"
grep -q "^deleted [1-9]" "$work/delete.out" || fail "delete-old: $(cat "$work/delete.out")"
status=0
"$cli" add --game quake3 "${data[@]}" 127.0.0.1:9 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "adding a silent server without an answer: status $status"

# Ctrl-C stops a refresh like Cancel: status 130, and the list is saved with what was queried.
start_lab slow quake3 --servers 30 --silent 100 --seed 4 --master-port 0 --master-style eot
master=$(sed -n 's/.*master on \([0-9.:]*\).*/\1/p' "$work/slow.log")
"$cli" config set Settings/QueryServerCount 1 || fail "config set"
"$cli" refresh --game quake3 --master "$master" --data-dir "$work/slowdata" --json \
    >"$work/slow.json" 2>"$work/slow.err" &
refresh=$!
# Once it catches SIGINT (SigCgt holds bit 2), its Ctrl-C handling is in place.
catching() { (( 0x$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$refresh/status") & 2 )); }
for _ in $(seq 400); do catching 2>/dev/null && break; sleep 0.05; done
catching || fail "Ctrl-C: the refresh never caught SIGINT"
kill -INT "$refresh"
status=0
wait "$refresh" || status=$?
[ "$status" -eq 130 ] || fail "Ctrl-C: exit status $status, expected 130"
python3 - "$work/slow.json" <<'PY' || fail "Ctrl-C: $(cat "$work/slow.json" "$work/slow.err")"
import json, sys
result = json.load(open(sys.argv[1]))
assert result["cancelled"] and result["queried"] < 30, result
PY
[ -f "$work/slowdata/Q3Servers.xml" ] || fail "Ctrl-C: the list was not saved"

echo "end to end: all passed"
