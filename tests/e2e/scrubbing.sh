#!/usr/bin/env bash
# A replay scrubbed with its keys in the real program's window, under a private X server:
# what each key does to the time the title tells and to the picture.
#
# usage: tests/e2e/scrubbing.sh PATH_TO_TARVEN
set -uo pipefail
bin="${1:?usage: scrubbing.sh PATH_TO_TARVEN}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/xvfb-lib.sh"

fail() {
  echo "scrubbing: FAIL: $*" >&2
  [ -n "$GAME_LOG" ] && [ -s "$GAME_LOG" ] && { echo "game output:" >&2; cat "$GAME_LOG" >&2; }
  exit 1
}
title() { xdotool getwindowname "$GAME_WIN" 2>/dev/null; }
# seconds: the replay's time the title tells, in seconds.
seconds() { sed -n 's/.*replay \([0-9]*\):\([0-9][0-9]\) of.*/\1 \2/p' <<<"$(title)" | awk '{ print $1 * 60 + $2 }'; }
# wait_for PATTERN: the title matches PATTERN within 10 s.
wait_for() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ "$(title)" =~ $1 ]] && return 0
    sleep 0.1
  done
  fail "the title is '$(title)', not /$1/"
}
# picture FILE: the window's picture, once two in a row agree (the picture has settled).
picture() {
  local i
  screenshot_window "$1"
  for ((i = 0; i < 20; i++)); do
    sleep 0.3
    screenshot_window "$1.next"
    [ "$(compare -metric AE "$1" "$1.next" null: 2>&1)" = 0 ] && return 0
    mv "$1.next" "$1"
  done
  return 1
}
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

xvfb_start || fail "no X server"
game="$here/../replay/computer-game.tarven"
game_start "$bin" --play "$game" && game_wait_window 20 || fail "no window for the replay"
wait_for 'replay 0:0[0-9] of 1:20$'

echo "Space pauses: the time and the picture stand still; Space again goes on"
game_keys 40 space
wait_for ', paused$'
held="$(seconds)"
picture "$E2E_TMP/paused.png" || fail "the paused picture moves"
sleep 1.5
screenshot_window "$E2E_TMP/later.png"
same_picture "$E2E_TMP/paused.png" "$E2E_TMP/later.png" || fail "the paused picture changed"
[ "$(seconds)" = "$held" ] || fail "the paused time went on: $held, then $(seconds)"
game_keys 40 space
sleep 2.2
(($(seconds) >= held + 1)) || fail "the time stands after Space again: $held, then $(seconds)"

echo "+ four times runs at 16x: the time goes on 16 s a second, but in flights"
game_keys 60 plus plus plus plus
wait_for ', 16x$'
from="$(seconds)"
sleep 2
to="$(seconds)"
((to - from >= 16 && to - from <= 36)) || fail "at 16x, 2 s took the replay from ${from} s to ${to} s"
echo "  ${from} s to ${to} s in 2 s"
game_keys 60 minus minus minus minus
wait_for 'replay [0-9]*:[0-9]* of 1:20$'

echo "Home goes to the start, Page Down then Page Up back to the same picture"
game_keys 60 space Home
wait_for 'replay 0:00 of 1:20, paused$'
picture "$E2E_TMP/start.png" || fail "the start's picture moves"
game_keys 60 Next
wait_for 'replay 0:[1-9][0-9] of 1:20, paused$'
shop="$(seconds)"
picture "$E2E_TMP/shop.png" || fail "the second shop's picture moves"
same_picture "$E2E_TMP/start.png" "$E2E_TMP/shop.png" && fail "Page Down showed the same picture"
game_keys 60 Prior
wait_for 'replay 0:00 of 1:20, paused$'
picture "$E2E_TMP/back.png" || fail "the picture after Page Up moves"
same_picture "$E2E_TMP/start.png" "$E2E_TMP/back.png" || fail "Page Down then Page Up is not the same picture"
echo "  the second shop at ${shop} s, and back"

echo "Right goes to the next shot, End to the end, paused there; Escape ends the replay"
game_keys 60 Right
wait_for 'replay 0:[0-5][0-9] of 1:20, paused$'
game_keys 60 End
wait_for 'replay 1:20 of 1:20, paused$'
game_keys 40 Escape
game_wait_exit 15
[ "$GAME_STATUS" = 0 ] || fail "Escape: status $GAME_STATUS"

echo "a click on the timeline jumps there"
game_start "$bin" --play "$game" && game_wait_window 20 || fail "no window for the replay"
wait_for 'replay 0:0[0-9] of 1:20$'
game_keys 40 space
read -r _ _ width height <<<"$(window_geometry)"
xdotool mousemove --window "$GAME_WIN" $((width / 2)) $((height - 2)) click 1
wait_for 'replay 0:[34][0-9] of 1:20, paused$'
game_keys 40 Escape
game_wait_exit 15
echo "scrubbing: all passed"
