#!/usr/bin/env bash
# scripts/demo.sh, as scripts/run.sh --demo runs it, under SIGTERM and SIGINT while its window is
# open: the window closes as Exit does, the labs stop, the scratch folder goes, and the script
# ends with 128 plus the signal. It runs in a session of its own, so that whatever it started
# can be found afterwards by its process group.
set -euo pipefail
scripts=$1
gui=$2
cli=$3
lab=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen TMPDIR=$work

# catches_sigterm PID: whether the process has a handler for SIGTERM.
catches_sigterm() {
    local mask
    mask=$(sed -n 's/^SigCgt:\t*//p' "/proc/$1/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (((16#$mask >> 14) & 1))
}

for signal in TERM INT; do
    # A job in the background of a script starts with SIGINT ignored, as a terminal's Ctrl-C
    # would not find it; the demo gets it as a user's terminal gives it.
    setsid env --default-signal=INT "$scripts/demo.sh" "$gui" "$cli" "$lab" \
        >"$work/demo.log" 2>&1 &
    demo=$!
    window=
    for _ in $(seq 600); do
        window=$(pgrep -P "$demo" -x tarnwick || true)
        [ -n "$window" ] && catches_sigterm "$window" && break
        window=
        sleep 0.1
    done
    if [ -z "$window" ]; then
        echo "the demo's window did not start:"
        cat "$work/demo.log"
        kill -KILL -- "-$demo" 2>/dev/null || true
        exit 1
    fi
    kill "-$signal" "$demo"
    status=0
    for _ in $(seq 300); do
        kill -0 "$demo" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$demo" 2>/dev/null; then
        echo "SIG$signal: the demo still runs after 30 s"
        pgrep -a -g "$demo" || true
        kill -KILL -- "-$demo" 2>/dev/null || true
        exit 1
    fi
    wait "$demo" || status=$?
    [ "$signal" = TERM ] && expected=143 || expected=130
    if [ "$status" -ne "$expected" ]; then
        echo "SIG$signal: the demo ended with $status, not $expected"
        cat "$work/demo.log"
        exit 1
    fi
    if left=$(pgrep -a -g "$demo"); then
        echo "SIG$signal: still running after the demo ended:"
        echo "$left"
        kill -KILL -- "-$demo" 2>/dev/null || true
        exit 1
    fi
    if compgen -G "$work/tmp.*" >/dev/null; then
        echo "SIG$signal: the demo's scratch folder was left:"
        ls "$work"
        exit 1
    fi
    echo "SIG$signal: the window closed, the labs stopped, status $status"
done
