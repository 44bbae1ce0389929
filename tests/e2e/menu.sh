#!/usr/bin/env bash
# The keys and the menu over the game, in a real window under a private X server: F1
# holds the game still and keeps its keys from it, Escape lets it go on where it was, a
# game against the computer chosen in the menu is played by the computer, a kept game
# chosen there replays, a screenshot under it holds only the game, and a first run says
# where the menu is.
#
# usage: tests/e2e/menu.sh PATH_TO_TARVEN
set -uo pipefail
bin="${1:?usage: menu.sh PATH_TO_TARVEN}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/xvfb-lib.sh"
check="$here/check_picture.py"

fail() {
  echo "menu: FAIL: $*" >&2
  [ -n "$GAME_LOG" ] && [ -s "$GAME_LOG" ] && { echo "game output:" >&2; cat "$GAME_LOG" >&2; }
  exit 1
}
title() { xdotool getwindowname "$GAME_WIN" 2>/dev/null; }
# wait_for_scene SCENE TIMEOUT_S: screenshots the window until check_picture.py accepts it.
wait_for_scene() {
  local deadline=$((SECONDS + $2)) shot="$E2E_TMP/$1.png" report=""
  while game_running; do
    if screenshot_window "$shot" && report="$("$check" "$1" "$shot" 2>&1)"; then
      echo "  $report"
      return 0
    fi
    ((SECONDS < deadline)) || break
    sleep 0.3
  done
  printf '    %s\n' "${report//$'\n'/$'\n'    }" >&2
  return 1
}
# same A.png B.png: the two pictures have no pixel apart.
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }
repeat() { local i; for ((i = 0; i < $2; i++)); do printf '%s ' "$1"; done; }

xvfb_start 1920x1080x24 || fail "could not start Xvfb"
export E2E_DATA="$E2E_TMP/data"

echo "F1 holds the game: a still picture, and the keys meanwhile do nothing"
mkdir -p "$E2E_TMP/menu-config/tarven" && : >"$E2E_TMP/menu-config/tarven/settings.toml"
E2E_CONFIG="$E2E_TMP/menu-config" game_start "$bin" --size 960x720 && game_wait_window 30 || fail "no window"
wait_for_scene shop 20 || fail "shop picture before F1"
screenshot_window "$E2E_TMP/before.png"
game_keys 40 F1
sleep 0.5
screenshot_window "$E2E_TMP/open-1.png"
same "$E2E_TMP/before.png" "$E2E_TMP/open-1.png" && fail "F1 showed nothing over the shop"
# The shop's cursors would go to Ready, and the twinkle would have moved on by now.
# shellcheck disable=SC2046
game_keys 40 $(repeat x 6) $(repeat 8 3)
sleep 1
screenshot_window "$E2E_TMP/open-2.png"
same "$E2E_TMP/open-1.png" "$E2E_TMP/open-2.png" || fail "the picture moved while the overlay was open"
echo "  the overlay stood still for 1.5 s, through nine of the players' keys"
shot="$(game_save_picture)"
[ -n "$shot" ] || fail "F12 under the overlay saved no picture"
report="$("$check" shop "$shot" 2>&1)" || fail "the screenshot under the overlay is not the shop alone: $report"
echo "  F12 under the overlay saved the shop alone: $report"

echo "Escape closes the overlay, and the game goes on where it was"
game_keys 40 Escape
wait_for_scene shop 10 || fail "the shop after Escape (its cursors should still be on row 1)"
screenshot_window "$E2E_TMP/after-1.png"
sleep 0.5
screenshot_window "$E2E_TMP/after-2.png"
same "$E2E_TMP/after-1.png" "$E2E_TMP/after-2.png" && fail "the twinkle stood still after Escape"
game_running || fail "Escape in the overlay ended the game"
# What this game does next is watched again below, from the kept games.
# shellcheck disable=SC2046
game_keys 40 $(repeat x 6) $(repeat 2 6)
wait_for_scene shop-ready 10 || fail "both cursors on Ready"
sleep 3

echo "the menu's new game against the computer is played by the computer"
game_keys 60 F1 Down Return Down Return Return
wait_for_scene shop-green-ready 30 || fail "the computer's Green did not go to Ready"
game_running || fail "the new game ended the program"

echo "a kept game chosen in the menu replays"
# The game going on is not offered: the newest is the first game.
game_keys 60 F1 Down Down Return Return
wait_for_scene shop-ready 20 || fail "the replay of the first game did not bring its cursors to Ready"
game_wait_exit 30
[ "$GAME_STATUS" = 0 ] || fail "the replay ended with status $GAME_STATUS"
kept="$(ls "$E2E_DATA/tarven/recordings" | wc -l)"
[ "$kept" = 2 ] || fail "$kept kept games, expected the first game and the computer's"
grep -qx 'computer = "green"' "$E2E_TMP/menu-config/tarven/settings.toml" ||
  fail "the players chosen in the menu were not remembered: $(cat "$E2E_TMP/menu-config/tarven/settings.toml")"
echo "  the replay ran to its end; two games kept; the menu's players remembered"

echo "a first run says where the menu is"
export E2E_CONFIG="$E2E_TMP/first-run"
game_start "$bin" && game_wait_window 30 || fail "no window"
[ "$(title)" = "Tarven: F1: keys and menu" ] || fail "the first run's title is '$(title)'"
game_keys 40 F1 Escape
[ "$(title)" = "Tarven" ] || fail "the hint stayed in the title after F1: '$(title)'"
# The menu's Quit, clicked: its row (the sixth item, row 23 of 25) in the picture's 4:3 area.
game_keys 40 F1
read -r _ _ w h <<<"$(window_geometry)"
aw=$((w * 3 < h * 4 ? w : h * 4 / 3))
ah=$((aw * 3 / 4))
xdotool mousemove --window "$GAME_WIN" $(((w - aw) / 2 + aw / 4)) $(((h - ah) / 2 + ah * 47 / 50)) click 1
game_wait_exit 15
[ "$GAME_STATUS" = 0 ] || fail "Quit clicked in the menu: status $GAME_STATUS"
echo "  the hint in the title until F1; the menu's Quit, clicked, ends with status 0"

echo "menu: all checks passed"
