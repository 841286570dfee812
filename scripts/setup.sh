#!/usr/bin/env bash
# Installs everything the build, the tests and the fuzzers need on Debian 12 (as root).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    clang libclang-rt-14-dev llvm
    libgtest-dev libgmock-dev libbenchmark-dev
    nlohmann-json3-dev
    python3
    qt6-base-dev qt6-svg-dev
    libcurl4-openssl-dev
    libpugixml-dev
    libsecret-1-dev gnome-keyring dbus-daemon
    dunst xvfb
    appstream desktop-file-utils dpkg-dev
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
