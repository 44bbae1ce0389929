#!/usr/bin/env bash
# Builds the web version into build/web/ and serves it on http://127.0.0.1:8000 (or the
# port in $PORT) through the relay, tarven-relay, which plays its rooms at the same address:
# two tabs play online out of the box. It installs what is missing first.
#   ./web.sh          build and serve
#   ./web.sh build    only build
set -euo pipefail
cd "$(dirname "$0")"
mode="${1:-serve}"
case "$mode" in
  serve | build) ;;
  *) echo "usage: ./web.sh [build]" >&2; exit 2 ;;
esac

scripts/ensure-packages.sh cmake make g++ console-setup-linux emscripten node-acorn python3
# Debian's emscripten finds its JavaScript optimizer's parser (node-acorn) only there.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S . -B build/emscripten -DCMAKE_BUILD_TYPE=Release -DTARVEN_WERROR="${TARVEN_WERROR:-OFF}" >/dev/null
cmake --build build/emscripten -j "$(nproc)" >/dev/null
rm -rf build/web
cmake --install build/emscripten --prefix build/web >/dev/null
echo "built build/web/: $(cd build/web && echo *)"

[ "$mode" = build ] && exit 0
# The relay, built for this machine in a folder of its own (no SDL needed).
scripts/ensure-packages.sh libcli11-dev libtomlplusplus-dev libpng-dev libenet-dev libboost-dev libssl-dev zlib1g-dev pkg-config
cmake -S . -B build/relay -DCMAKE_BUILD_TYPE=Release -DTARVEN_BUILD_GAME=OFF -DTARVEN_BUILD_TESTS=OFF >/dev/null
cmake --build build/relay --target tarven-relay -j "$(nproc)" >/dev/null
port="${PORT:-8000}"
echo "Tarven is at http://127.0.0.1:$port/, online play too (Ctrl+C stops the server)"
exec build/relay/tarven-relay --web build/web --bind 127.0.0.1 --port "$port"
