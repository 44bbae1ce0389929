#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it, passing on its arguments: one
# line when it installs packages, one when it builds (then the build's own progress), and
# nothing when everything is built already. File names among the arguments are taken from
# wherever it was started, as the installed `tarven` takes them.
#
# TARVEN_BUILD_DIR: the build folder (build/release when not set; relative to this folder).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${TARVEN_BUILD_DIR:-build/release}"
"$here/scripts/build-game.sh" "$build"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
exec "$build/tarven" "$@"
