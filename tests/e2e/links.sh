#!/usr/bin/env bash
# Games shared by a link: --share prints it, --play plays it to the same end as the file,
# and a damaged or foreign link is told in words.
#
# usage: tests/e2e/links.sh PATH_TO_TARVEN
set -uo pipefail
bin="${1:?usage: links.sh PATH_TO_TARVEN}"
here="$(cd "$(dirname "$0")" && pwd)"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
fail() { echo "links: FAIL: $*" >&2; exit 1; }
run() { HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" DISPLAY='' timeout 60 "$bin" "$@"; }

echo "every kept game's link plays to the same end as its file"
for game in "$here"/../replays/*.tarven "$here"/../replay/computer-game.tarven; do
  link="$(run --share "$game" --page https://tarven.example/)" || fail "--share $game: status $?"
  [[ "$link" == https://tarven.example/#game=* ]] || fail "--share $game printed '$link'"
  [ "$(run --play "$link" --headless | tail -1)" = "$(run --play "$game" --headless | tail -1)" ] ||
    fail "$(basename "$game"): the link's replay differs from the file's"
  echo "  $(basename "$game"): ${#link} characters"
done

echo "the page of the relay named with --server; none named is told"
link="$(run --share "$game" --server ws://relay.example:7437)" || fail "--share --server: status $?"
[[ "$link" == http://relay.example:7437/#game=* ]] || fail "--share --server printed '$link'"
out="$(run --share "$game" 2>&1)"
[ "$?" = 2 ] && [[ "$out" == *"--share needs the page's address"* ]] || fail "--share with no page: $out"

echo "a damaged or foreign link is told in words"
for bad in "${link%??????}|the link's game is damaged" "https://tarven.example/#game=%3Cb%3E|not base64url" \
           "https://tarven.example/?room=ABCD|holds no game"; do
  out="$(run --play "${bad%|*}" --headless 2>&1)"
  [ "$?" = 2 ] && [[ "$out" == "tarven: "*"${bad#*|}"* ]] || fail "--play '${bad%|*}': $out"
done
echo "links: all passed"
