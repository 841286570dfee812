#!/usr/bin/env bash
# Runs a command beside a private gnome-keyring that serves the Secret Service, unlocked, so that
# tests can store join passwords without a prompt. Run it inside a private D-Bus session:
#   dbus-run-session -- scripts/with-keyring.sh COMMAND...
# The keyring files live in a temporary folder, never in the user's own keyring.
set -euo pipefail

if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    echo "with-keyring.sh: no D-Bus session (run it under dbus-run-session)" >&2
    exit 2
fi

keyring_home=$(mktemp -d)
mkdir -p "$keyring_home/data" "$keyring_home/run"
chmod 700 "$keyring_home/run"

# --unlock reads the password from standard input and creates the "login" keyring with it when
# there is none; that keyring is the default collection, unlocked.
XDG_DATA_HOME="$keyring_home/data" XDG_RUNTIME_DIR="$keyring_home/run" \
    gnome-keyring-daemon --foreground --unlock --components=secrets \
    < <(printf '%s' test) >"$keyring_home/daemon.log" 2>&1 &
keyring_pid=$!
trap 'kill "$keyring_pid" 2>/dev/null || true; wait "$keyring_pid" 2>/dev/null || true; rm -rf "$keyring_home"' EXIT

secrets_on_bus() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
        | grep -q "boolean true"
}
for _ in $(seq 100); do
    secrets_on_bus && break
    kill -0 "$keyring_pid" 2>/dev/null || break
    sleep 0.1
done
if ! secrets_on_bus; then
    echo "with-keyring.sh: gnome-keyring did not start" >&2
    cat "$keyring_home/daemon.log" >&2
    exit 1
fi
export GNOME_KEYRING_CONTROL="$keyring_home/run/keyring"

status=0
"$@" || status=$?
exit "$status"
