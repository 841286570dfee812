#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: the suite in the normal and the
# sanitizer build, the Release build with warnings as errors, the threaded paths under
# ThreadSanitizer, then each fuzz target on its seed corpus for a short, bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${TARNWICK_FUZZ_SECONDS:-20}
jobs=$(nproc)

scripts/setup.sh

for preset in default asan; do
    echo "== build and test: $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    # The join-password tests use a real Secret Service in a private D-Bus session.
    dbus-run-session -- scripts/with-keyring.sh ctest --preset "$preset" -j "$jobs"
done

# The threaded paths (the refresh engine with its name lookups and cancel, the document's
# refresh and master contact, the lab's loop and its HTTP server) under ThreadSanitizer: any data
# race fails the run.
echo "== threads: tsan"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target cli_tests document_tests engine_tests tarnwick-cli \
    tarnwick-lab
export TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
dbus-run-session -- scripts/with-keyring.sh build/tsan/tests/cli_tests --gtest_brief=1
build/tsan/tests/engine_tests --gtest_brief=1
# The document's refreshes, cancels and master contacts (the CLI's Ctrl-C is in cli_tests).
dbus-run-session -- scripts/with-keyring.sh build/tsan/tests/document_tests --gtest_brief=1 \
    --gtest_filter="DocumentRefresh*:DocumentMasterContact*:DocumentImport*:DocumentAddServer*"
tests/cli_lab_end_to_end.sh build/tsan/lab/tarnwick-lab build/tsan/app/cli/tarnwick-cli
unset TSAN_OPTIONS

echo "== fuzz smoke runs (${fuzz_seconds}s each)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for corpus in fuzz/corpus/*/; do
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
echo "all tests passed"
