#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: the suite in the Release build
# (warnings as errors) and in the sanitizer build, the threaded paths under
# ThreadSanitizer, each fuzz target on its seed corpus for a short, bounded time, and the Debian
# package. Prints the time of every stage and the total.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${TARNWICK_FUZZ_SECONDS:-20}
jobs=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

timings=()
started=$SECONDS
minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
# stage NAME COMMAND...: runs the command as one timed stage.
stage() {
    local name=$1 begun=$SECONDS
    shift
    echo "== $name"
    "$@"
    local took=$((SECONDS - begun))
    timings+=("$(printf '%-22s %s' "$name" "$(minutes $took)")")
    echo "== $name: $(minutes $took)"
}

build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$jobs" "${@:2}"
}
# The join-password tests use a real Secret Service in a private D-Bus session.
with_keyring() { dbus-run-session -- scripts/with-keyring.sh "$@"; }

# The threaded paths (the refresh engine with its name lookups and cancel, the document's
# refresh and master contact, the lab's loop and its HTTP server) under ThreadSanitizer: any data
# race fails the run.
threads() {
    export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
    with_keyring build/tsan/tests/cli_tests --gtest_brief=1
    build/tsan/tests/engine_tests --gtest_brief=1
    # The document's refreshes, cancels and master contacts (the CLI's Ctrl-C is in cli_tests).
    with_keyring build/tsan/tests/document_tests --gtest_brief=1 \
        --gtest_filter="DocumentRefresh*:DocumentLiveRefresh*:DocumentMasterContact*:DocumentImport*:DocumentAddServer*"
    # Its password step needs a Secret Service, as under CTest.
    with_keyring tests/cli_lab_end_to_end.sh build/tsan/lab/tarnwick-lab \
        build/tsan/app/cli/tarnwick-cli
    unset TSAN_OPTIONS
}

fuzz() {
    for corpus in fuzz/corpus/*/; do
        local target
        target=$(basename "$corpus")
        echo "-- $target"
        mkdir -p "$scratch/$target"
        if ! "build/fuzz/fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=10 \
            -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$scratch/" \
            "$scratch/$target" "$corpus" >"$scratch/$target.log" 2>&1; then
            tail -60 "$scratch/$target.log"
            echo "fuzz target $target failed"
            exit 1
        fi
        grep -E "^stat::number_of_executed_units" "$scratch/$target.log" || true
    done
}

stage "setup" scripts/setup.sh
for preset in default asan; do
    stage "build $preset" build "$preset"
    stage "ctest $preset" with_keyring ctest --preset "$preset" -j "$jobs"
done
stage "build tsan" build tsan --target cli_tests document_tests engine_tests tarnwick-cli \
    tarnwick-lab
stage "threads: tsan" threads
# Only the fuzz targets: the rest of the tree was built and tested above.
fuzz_targets=()
for corpus in fuzz/corpus/*/; do fuzz_targets+=("$(basename "$corpus")"); done
stage "build fuzz" build fuzz --target "${fuzz_targets[@]}"
stage "fuzz (${fuzz_seconds}s each)" fuzz
stage "package" scripts/package.sh

echo "== times"
printf '%s\n' "${timings[@]}"
printf '%-22s %s\n' "total" "$(minutes $((SECONDS - started)))"
echo "all tests passed"
