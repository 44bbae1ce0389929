#!/usr/bin/env bash
# The desktop program's comforts in a real window under a private X server: the command
# line, the settings it remembers (and the ones it must not write), a screenshot, the
# volume keys with what the title says, and a computer opponent that holds for its run.
#
# usage: tests/e2e/comforts.sh PATH_TO_TARVEN
set -uo pipefail
bin="${1:?usage: comforts.sh PATH_TO_TARVEN}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/xvfb-lib.sh"

fail() {
  echo "comforts: FAIL: $*" >&2
  [ -n "$GAME_LOG" ] && [ -s "$GAME_LOG" ] && { echo "game output:" >&2; cat "$GAME_LOG" >&2; }
  exit 1
}
title() { xdotool getwindowname "$GAME_WIN" 2>/dev/null; }
wait_title() {  # wait_title PATTERN: the window title matches within 5 s
  local i
  for ((i = 0; i < 50; i++)); do
    [[ "$(title)" =~ $1 ]] && return 0
    sleep 0.1
  done
  return 1
}
quit_from_shop() {
  game_keys 40 Escape
  game_wait_exit 15
  [ "$GAME_STATUS" = 0 ] || fail "$1: exit status $GAME_STATUS after Escape"
}

echo "command line: no window for --help, --version or a mistake"
while IFS='|' read -r args status first; do
  # shellcheck disable=SC2086
  out="$(DISPLAY= timeout 10 "$bin" $args 2>&1)"
  got=$?
  line="${out%%$'\n'*}"
  [ "$got" = "$status" ] || fail "tarven $args: exit status $got, expected $status"
  [[ "$line" == $first* ]] || fail "tarven $args: first line '$line', expected '$first...'"
  echo "  tarven $args: status $got, '$line'"
done <<'TABLE'
--help|0|Tarven: a two-player artillery game
--version|0|tarven 1.0
--frobnicate|2|tarven: unknown option '--frobnicate'; see 'tarven --help'
--volume 101|2|tarven: --volume: '101' is not a whole number
--size 10x10|2|tarven: --size: '10x10' is not a size
--fullscreen --window|2|tarven: --fullscreen and --window cannot be used together
TABLE

xvfb_start 1920x1080x24 || fail "could not start Xvfb"
export E2E_CONFIG="$E2E_TMP/config"
settings="$E2E_CONFIG/tarven/settings.toml"

echo "settings: the volume and the window's size are remembered"
game_start "$bin" || fail "could not start $bin"
game_wait_window 30 || fail "no window"
[ ! -e "$settings" ] || fail "a settings file was written before anything changed"
game_keys 40 F9 F9
wait_title '^Tarven: volume 80 %$' || fail "after F9 F9 the title is '$(title)'"
echo "  title after F9 F9: '$(title)'"
window_resize 800 600 || fail "could not resize to 800x600"
sleep 0.5
quit_from_shop "first run"
grep -qx 'volume = 80' "$settings" || fail "settings after F9 F9: $(cat "$settings" 2>&1)"
grep -qx 'window_size = \[800, 600\]' "$settings" || fail "window size not remembered: $(cat "$settings")"
echo "  written: volume = 80, window_size = [800, 600]"

echo "settings: the command line holds for one run and is not written"
before="$(cat "$settings")"
game_start "$bin" --volume 10 --size 640x480 || fail "could not start $bin"
game_wait_window 30 || fail "no window"
[ "$(window_size)" = 640x480 ] || fail "--size 640x480 opened $(window_size)"
quit_from_shop "run with options"
[ "$(cat "$settings")" = "$before" ] || fail "a run with options changed the settings: $(cat "$settings")"
game_start "$bin" || fail "could not start $bin"
game_wait_window 30 || fail "no window"
[ "$(window_size)" = 800x600 ] || fail "the remembered size opened $(window_size)"
echo "  --volume 10 --size 640x480 left the file alone; the next run opened at 800x600"

echo "screenshot: F12 saves a 1280x960 picture and says where"
game_keys 40 F12
wait_title '^Tarven: screenshot .*\.png$' || fail "after F12 the title is '$(title)'"
shot="$(ls "$E2E_TMP"/pictures/tarven/tarven-*.png 2>/dev/null | head -n 1)"
[ -n "$shot" ] || fail "no picture in $E2E_TMP/pictures/tarven"
[ "$(identify -format '%wx%h' "$shot")" = 1280x960 ] || fail "the picture is $(identify -format '%wx%h' "$shot")"
echo "  $(basename "$shot"), 1280x960; title '$(title)'"
game_keys 40 F8
wait_title '^Tarven: sound off$' || fail "after F8 the title is '$(title)'"
quit_from_shop "screenshot run"
grep -qx 'mute = true' "$settings" || fail "mute not remembered"

echo "settings: a bad line is named, the rest used, the file kept until a change"
printf 'volume = 30\nvolume_typo = 3\nwindow_size = [800, 600]\n' >"$settings"
game_start "$bin" || fail "could not start $bin"
game_wait_window 30 || fail "no window"
[ "$(window_size)" = 800x600 ] || fail "the good lines were not used: $(window_size)"
quit_from_shop "bad file run"
grep -q "settings.toml:2: unknown setting volume_typo" "$GAME_LOG" || fail "no warning for line 2: $(cat "$GAME_LOG")"
grep -qx 'volume_typo = 3' "$settings" || fail "the player's file was overwritten without a change"
echo "  warned: $(grep settings.toml "$GAME_LOG")"

# shop_as_it_opened WHAT: the shop on screen is as it opened, after 3 s in which nobody
# pressed a key: no side was played by the computer, which moves within that.
shop_as_it_opened() {
  sleep 3
  screenshot_window "$E2E_TMP/still.png" || fail "$1: no screenshot"
  "$here/check_picture.py" shop "$E2E_TMP/still.png" >/dev/null 2>&1 || fail "$1: the shop changed by itself"
}

echo "the computer: --computer holds for its run, and the title says who plays"
: >"$settings"
game_start "$bin" --computer both || fail "could not start $bin"
game_wait_window 30 || fail "no window"
wait_title '^Tarven — the computer plays both sides, normal$' || fail "with --computer both the title is '$(title)'"
echo "  title: '$(title)'"
game_terminate TERM
game_wait_exit 15
[ "$GAME_STATUS" = 0 ] || fail "--computer both: status $GAME_STATUS after SIGTERM"
! grep -q computer "$settings" || fail "--computer both was written: $(cat "$settings")"
game_start "$bin" || fail "could not start $bin"
game_wait_window 30 || fail "no window"
[ "$(title)" = "Tarven" ] || fail "the plain run after --computer both is titled '$(title)'"
shop_as_it_opened "the plain run after --computer both"
game_keys 40 x x x x x x 2 2 2 2 2 2
for ((i = 0; i < 30; i++)); do
  screenshot_window "$E2E_TMP/ready.png" && "$here/check_picture.py" shop-ready "$E2E_TMP/ready.png" >/dev/null 2>&1 && break
  sleep 0.2
done
((i < 30)) || fail "the plain run's keys did not take both sides to Ready"
quit_from_shop "the plain run"
echo "  the next plain run: title 'Tarven', both sides at the keyboard"

# shop_ready_within TRIES: both cursors on OK in one of TRIES screenshots a fifth of a second apart.
shop_ready_within() {
  local i
  for ((i = 0; i < $1; i++)); do
    screenshot_window "$E2E_TMP/ready.png" && "$here/check_picture.py" shop-ready "$E2E_TMP/ready.png" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 1
}

echo "the computer: against a person it waits on OK for the person's buy"
game_start "$bin" --computer green || fail "could not start $bin"
game_wait_window 30 || fail "no window"
game_keys 40 x x x x x x
shop_ready_within 150 || fail "the computer's cursor did not come to OK beside Yellow's"
sleep 2  # the computer used to press buy within a fraction of a second
shop_ready_within 1 || fail "the computer left the shop while Yellow was on OK"
game_keys 40 a
for ((i = 0; i < 30; i++)); do
  screenshot_window "$E2E_TMP/placing.png" && ! "$here/check_picture.py" shop-ready "$E2E_TMP/placing.png" >/dev/null 2>&1 && break
  sleep 0.2
done
((i < 30)) || fail "Yellow's buy on OK did not start the battle"
game_terminate TERM
game_wait_exit 15
echo "  both on OK for 2 s and more; Yellow's buy went on to the placement"

echo "the computer: --strength alone is one warning, and two people play"
game_start "$bin" --strength hard || fail "could not start $bin"
game_wait_window 30 || fail "no window"
[ "$(title)" = "Tarven" ] || fail "--strength hard alone is titled '$(title)'"
shop_as_it_opened "--strength hard alone"
quit_from_shop "--strength hard alone"
[ "$(wc -l <"$GAME_LOG")" = 1 ] || fail "--strength hard alone printed: $(cat "$GAME_LOG")"
grep -q '^tarven: --strength hard: .*two people play$' "$GAME_LOG" || fail "--strength hard alone said: $(cat "$GAME_LOG")"
echo "  $(cat "$GAME_LOG")"

echo "comforts: all checks passed"
