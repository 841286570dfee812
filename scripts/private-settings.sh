# Sourced by the scripts that run Tarnwick on settings and a data folder of their own, so that
# nothing of the user's settings or server lists is touched.

# Every game: its short name (tarnwick-cli, tarnwick-lab) and its name in the settings.
tarnwick_games=("quake4|Quake 4" "doom3|Doom 3" "prey|Prey" "quake3|Quake 3"
    "et|Enemy Territory" "etqw|ETQW" "warsow|Warsow")

# use_private_settings FOLDER: settings and lists under FOLDER from now on (exported).
use_private_settings() {
    export XDG_CONFIG_HOME="$1/config" TARNWICK_DATA_DIR="$1/data"
    mkdir -p "$XDG_CONFIG_HOME" "$TARNWICK_DATA_DIR"
}

# point_master CLI NAME HOST PORT: the game's master is HOST:PORT (ETQW: the list server there).
point_master() {
    local cli=$1 key="Settings/Games/$2"
    if [ "$2" = ETQW ]; then
        "$cli" config set "$key/MasterURL" "http://$3:$4/ipgetter/" >/dev/null
    else
        "$cli" config set "$key/MasterHost" "$3" >/dev/null
        "$cli" config set "$key/MasterPort" "$4" >/dev/null
    fi
}
