#!/usr/bin/env bash
# Builds the web version into build/web/ and serves it on http://127.0.0.1:8000 (or the
# port in $PORT), installing what is missing first. The server is the relay of online play
# (tarven-relay, built natively into build/release as play.sh builds the game), so the page
# also plays online through it: two tabs on this machine play one room.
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
# The relay is configured as play.sh configures the game, so that the two share build/release.
scripts/ensure-packages.sh libsdl2-dev libcli11-dev libtomlplusplus-dev libpng-dev libenet-dev pkg-config \
  libboost-dev zlib1g-dev
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTARVEN_BUILD_TESTS=OFF >/dev/null
cmake --build build/release --target tarven-relay -j "$(nproc)" >/dev/null
port="${PORT:-8000}"
echo "Tarven is at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec build/release/tarven-relay --bind 127.0.0.1 --port "$port" --web build/web
