#!/usr/bin/env bash
# Keys the player rebound, in the real program in a real window: the game is played with
# them, and recorded in the default keys, so that it replays the same without the
# rebinding, headless and in the window.
#
# usage: tests/e2e/rebindings.sh PATH_TO_TARVEN
set -uo pipefail
bin="${1:?usage: rebindings.sh PATH_TO_TARVEN}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/xvfb-lib.sh"

fail() {
  echo "rebindings: FAIL: $*" >&2
  [ -n "$GAME_LOG" ] && [ -s "$GAME_LOG" ] && { echo "game output:" >&2; cat "$GAME_LOG" >&2; }
  exit 1
}
# replay_in HOME FILE: the headless replay's last line with HOME's settings.
replay_in() {
  local out
  out="$(DISPLAY='' XDG_CONFIG_HOME="$1" timeout 60 "$bin" --play "$2" --headless 2>&1)" || fail "--play $2 --headless: $out"
  printf '%s\n' "${out##*$'\n'}"
}
# wait_shop_ready: the window shows both shop cursors on Ready, within 5 s.
wait_shop_ready() {
  local i report=""
  for ((i = 0; i < 25; i++)); do
    screenshot_window "$E2E_TMP/shot.png" && report="$("$here/check_picture.py" shop-ready "$E2E_TMP/shot.png" 2>&1)" && return 0
    sleep 0.2
  done
  echo "${report:-no screenshot}"
  return 1
}

xvfb_start || exit 1
rebound="$E2E_TMP/rebound" plain="$E2E_TMP/plain"
mkdir -p "$rebound/tarven" "$plain/tarven"
printf 'keys.shop.yellow.down = "k"\nkeys.shop.green.down = "0"\n' >"$rebound/tarven/settings.toml"
: >"$plain/tarven/settings.toml"

echo "a game played with rebound keys: K and 0 take the cursors down to Ready"
E2E_CONFIG="$rebound" game_start "$bin" --record "$E2E_TMP/game.tarven" && game_wait_window 20 || fail "no window"
game_keys 60 k 0 k 0 k 0 k 0 k 0 k 0
why="$(wait_shop_ready)" || fail "the rebound keys did not move the cursors: $why"
sleep 3  # the game stays there a while, for its replay's picture to be taken
game_keys 40 Escape
game_wait_exit 15
[ "$GAME_STATUS" = 0 ] || fail "exit status $GAME_STATUS after Escape"

echo "its recording holds the default keys, X and 2, and never K or 0"
keys="$(sed -n 's/^[0-9]* \([0-9a-f]*\)$/\1/p' "$E2E_TMP/game.tarven" | sort | uniq -c | tr -s ' ')"
grep -q " 6 78$" <<<"$keys" && grep -q " 6 32$" <<<"$keys" || fail "the recorded keys: $keys"
! grep -qE " (6b|4b|30)$" <<<"$keys" || fail "a rebound key was recorded: $keys"

echo "it replays the same headless with the rebinding and without it"
with="$(replay_in "$rebound" "$E2E_TMP/game.tarven")" without="$(replay_in "$plain" "$E2E_TMP/game.tarven")"
[[ "$with" =~ ^replay:\ [0-9]+\ polls,\ digest\ [0-9a-f]{16}$ ]] || fail "the replay said: $with"
[ "$with" = "$without" ] || fail "'$with' with the rebinding, '$without' without"
echo "  $without"

echo "and in the window of a home without the rebinding, to the same picture"
E2E_CONFIG="$plain" game_start "$bin" --play "$E2E_TMP/game.tarven" && game_wait_window 20 || fail "no window for the replay"
why="$(wait_shop_ready)" || fail "the replay's cursors are not on Ready: $why"
game_wait_exit 15  # at the recorded Escape
[ "$GAME_STATUS" = 0 ] || fail "the replay ended with status $GAME_STATUS"
echo "rebindings: all passed"
