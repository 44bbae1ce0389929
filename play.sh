#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-packages.sh cmake make g++ libsdl2-dev console-setup-linux libcli11-dev libtomlplusplus-dev libpng-dev libenet-dev pkg-config libboost-dev zlib1g-dev
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARVEN_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target tarven -j "$(nproc)" >/dev/null
exec build/release/tarven "$@"
