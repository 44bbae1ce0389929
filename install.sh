#!/usr/bin/env bash
# Builds the game and installs it, so that `tarven` is a command like any other:
#
#   ./install.sh                for you alone: ~/.local/bin/tarven, its menu entry and icon
#                               under ~/.local/share; no root needed
#   ./install.sh --system       for every user: /usr/local/bin/tarven and /usr/local/share,
#                               through sudo unless it runs as root
#   ./install.sh --prefix DIR   into DIR/bin and DIR/share
#
# It installs the Debian packages the build needs when they are missing and builds as
# play.sh does (in build/release, or TARVEN_BUILD_DIR), then runs `cmake --install`. It
# says where `tarven` went, how to remove it and, when that folder is not on PATH, the one
# line to add to the shell's startup file.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

usage() {
  echo "usage: ./install.sh [--system | --prefix DIR]   (for you alone, into ~/.local, when not given)"
}
prefix="${HOME:?install.sh needs HOME}/.local"
while [ $# -gt 0 ]; do
  case "$1" in
    --system) prefix=/usr/local ;;
    --prefix)
      if [ $# -lt 2 ] || [ -z "$2" ]; then usage >&2; exit 2; fi
      prefix="$2"
      shift
      ;;
    --prefix=?*) prefix="${1#--prefix=}" ;;
    -h | --help) usage; exit 0 ;;
    *) echo "install.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac

build="${TARVEN_BUILD_DIR:-build/release}"
"$here/scripts/build-game.sh" "$build"
case "$build" in /*) ;; *) build="$here/$build" ;; esac

# Root only where the prefix, or the nearest folder of it that there is, cannot be written.
existing="$prefix"
while [ ! -e "$existing" ]; do existing="$(dirname "$existing")"; done
as_root=()
if [ ! -w "$existing" ] && [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install.sh: $prefix needs root: run it as root (or install sudo)" >&2; exit 1; }
  echo "Installing into $prefix needs root: asking sudo ..." >&2
  as_root=(sudo)
fi

manifest="$build/install_manifest_game.txt"
# The game alone: the relay, a server's part, is not built here.
"${as_root[@]}" cmake --install "$build" --prefix "$prefix" --component game >/dev/null
mapfile -t installed <"$manifest"
# A manifest written by root would keep the next install, as you, from writing its own.
[ ${#as_root[@]} -eq 0 ] || "${as_root[@]}" rm -f "$manifest"

bin="$prefix/bin"
echo "tarven is installed: $bin/tarven, with its desktop menu entry and icon."
echo "To remove it:  ${as_root[*]:+${as_root[*]} }rm ${installed[*]}"
case ":$PATH:" in
  *":$bin:"*)
    found="$(command -v tarven || true)"
    if [ "$found" = "$bin/tarven" ]; then
      echo "Start it with: tarven   (tarven --help lists its options)"
    else
      echo "But the tarven that comes first on your PATH is $found: start this one as $bin/tarven"
    fi
    ;;
  *)
    shown="$bin"
    case "$bin" in "$HOME"/*) shown="\$HOME/${bin#"$HOME"/}" ;; esac
    echo "$bin is not on your PATH: add this line to ~/.bashrc (or your shell's startup file)"
    echo "and open a new terminal, or type it here:"
    echo "  export PATH=\"$shown:\$PATH\""
    echo "Then start it with: tarven   (tarven --help lists its options)"
    ;;
esac
