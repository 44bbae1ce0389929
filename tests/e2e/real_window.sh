#!/usr/bin/env bash
# The real program in a real window, under a private X server: the shop and the battle
# screen as the window shows them (geometry, colours, 4:3 letterboxing), the keys of the
# shop and of placement, and a clean exit by Escape, SIGTERM and closing the window.
#
# usage: tests/e2e/real_window.sh PATH_TO_TARVEN [DOCS_DIR]
# With DOCS_DIR, the 960x720 screenshots of the shop and the battle are saved there as
# shop.png and battle.png. E2E_KEEP=1 keeps the screenshots of a failed run.
set -uo pipefail

bin="${1:?usage: real_window.sh PATH_TO_TARVEN [DOCS_DIR]}"
docs="${2:-}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/xvfb-lib.sh"
check="$here/check_picture.py"
key_delay=40  # ms between keys; the game reads one key per pass, hundreds of passes a second

fail() {
  echo "real_window: FAIL: $*" >&2
  [ -n "$GAME_LOG" ] && [ -s "$GAME_LOG" ] && { echo "game output:" >&2; cat "$GAME_LOG" >&2; }
  exit 1
}

# wait_for_scene SCENE TIMEOUT_S [UNIT...]: screenshots the window until check_picture.py
# accepts it as SCENE; on timeout prints the failed checks of the last screenshot.
shot=""
wait_for_scene() {
  local scene="$1" timeout="$2" deadline report=""
  shift 2
  shot="$E2E_TMP/$scene-$(window_size).png"
  deadline=$((SECONDS + timeout))
  while :; do
    game_running || { echo "the game exited while waiting for the $scene screen" >&2; return 1; }
    if screenshot_window "$shot" && report="$("$check" "$scene" "$shot" "$@" 2>&1)"; then
      echo "  $report"
      return 0
    fi
    ((SECONDS < deadline)) || break
    sleep 0.3
  done
  printf '    %s\n' "${report//$'\n'/$'\n'    }" >&2
  [ "${E2E_KEEP:-0}" = 1 ] && echo "    screenshot kept: $shot" >&2
  return 1
}

# expect_exit WHAT: waits for the game to end and checks that its status is 0.
expect_exit() {
  game_wait_exit 15
  case "$GAME_STATUS" in
    0) echo "  $1: exit status 0" ;;
    124) fail "$1: the game was still running 15 s later" ;;
    *) fail "$1: exit status $GAME_STATUS, expected 0" ;;
  esac
}

repeat() { local i; for ((i = 0; i < $2; i++)); do printf '%s ' "$1"; done; }

for tool in Xvfb xdotool xwd convert python3; do
  command -v "$tool" >/dev/null || fail "needs $tool (packages xvfb, xdotool, x11-apps, imagemagick, python3)"
done
xvfb_start 1920x1080x24 || fail "could not start Xvfb"

echo "shop: window geometry, frame and bars, Escape"
game_start "$bin" || fail "could not start $bin"
game_wait_window 30 || fail "no window titled Tarven appeared"
size="$(window_size)"
w="${size%x*}" h="${size#*x}"
if ((w % 320 || h % 240 || w / 320 != h / 240 || w < 640 || w > 1920 || h > 1080)); then
  fail "initial window size $size: expected a whole multiple of 320x240, at least 640x480, within the 1920x1080 screen"
fi
echo "  initial window size $size"
wait_for_scene shop 20 || fail "shop picture at the initial size $size"
window_resize 960 720 || fail "could not resize the window to 960x720"
wait_for_scene shop 20 || fail "shop picture at 960x720"
[ -n "$docs" ] && { cp "$shot" "$docs/shop.png" || fail "could not save $docs/shop.png"; }
window_resize 1200 600 || fail "could not resize the window to 1200x600"
wait_for_scene shop 20 || fail "shop picture in a wide 1200x600 window (black bars left and right)"
window_resize 700 900 || fail "could not resize the window to 700x900"
wait_for_scene shop 20 || fail "shop picture in a tall 700x900 window (black bars above and below)"
game_keys "$key_delay" Escape
expect_exit "Escape in the shop"

echo "battle: shop cursors to Ready, placement of three units a side, SIGTERM"
game_start "$bin" || fail "could not start $bin"
game_wait_window 30 || fail "no window titled Tarven appeared"
window_resize 960 720 || fail "could not resize the window to 960x720"
wait_for_scene shop 20 || fail "shop picture before the battle run"
# shellcheck disable=SC2046
game_keys "$key_delay" $(repeat x 6) $(repeat 2 6)
wait_for_scene shop-ready 20 || fail "both shop cursors on Ready after x x6 and 2 x6"
# Yellow places its Medium, then its two Large units, each from (60,85); Green likewise
# from (260,85). Every unit goes its own way, so that all six stand apart.
units=("yellow,medium,60,65" "yellow,large,80,85" "yellow,large,60,105"
  "green,medium,260,65" "green,large,230,85" "green,large,260,110")
# shellcheck disable=SC2046
game_keys "$key_delay" a \
  $(repeat w 20) s $(repeat d 20) s $(repeat x 20) s \
  $(repeat 8 20) 5 $(repeat 4 30) 5 $(repeat 2 25) 5
wait_for_scene battle 30 "${units[@]}" || fail "battle screen with the placed units"
[ -n "$docs" ] && { cp "$shot" "$docs/battle.png" || fail "could not save $docs/battle.png"; }
game_terminate TERM
expect_exit "SIGTERM in the battle"

echo "closing the window"
game_start "$bin" || fail "could not start $bin"
game_wait_window 30 || fail "no window titled Tarven appeared"
wait_for_scene shop 20 || fail "shop picture before closing the window"
game_close_window || fail "could not ask the window to close"
expect_exit "window closed in the shop"

echo "real_window: all checks passed"
