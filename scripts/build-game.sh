#!/usr/bin/env bash
# Installs the Debian packages the desktop game needs when they are missing, and builds the
# game in BUILD_DIR: the `tarven` program alone, a Release build the first time the folder
# is configured (a folder configured already keeps its own settings). It says one line
# when it installs packages and one when it builds, followed by the build's own progress,
# and nothing at all when everything is built already. What it says goes to stderr, so
# that whatever the game prints afterwards stays apart.
#
# usage: scripts/build-game.sh BUILD_DIR   (a relative BUILD_DIR is taken from the source folder)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: build-game.sh BUILD_DIR}"

scripts/ensure-packages.sh cmake make g++ libsdl2-dev console-setup-linux libcli11-dev libtomlplusplus-dev \
  libpng-dev libgif-dev libenet-dev libboost-dev libssl-dev zlib1g-dev pkg-config

announce() { echo "Building the game in $build (a minute or so the first time) ..." >&2; }
announced=0
if [ ! -f "$build/CMakeCache.txt" ]; then
  announce
  announced=1
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVEN_BUILD_TESTS=OFF >/dev/null
fi
# The build's own lines but those that find a part up to date: the first line of real
# work brings the announcement, so that a build with nothing to do says nothing.
cmake --build "$build" --target tarven -j "$(nproc)" | while IFS= read -r line; do
  case "$line" in *"] Built target "*) continue ;; esac
  if [ "$announced" = 0 ]; then
    announce
    announced=1
  fi
  printf '%s\n' "$line" >&2
done
