#!/usr/bin/env bash
# Recorded games with the real program in a real window under a private X server: the
# games it keeps by itself, --record, a recording left by a killed program or a signal,
# replays in the window and without one, and files it must refuse; a start that fails
# keeps nothing, and a replay tells its progress over the picture, never in it.
#
# usage: tests/e2e/recordings.sh PATH_TO_TARVEN
set -uo pipefail
bin="${1:?usage: recordings.sh PATH_TO_TARVEN}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/xvfb-lib.sh"

fail() {
  echo "recordings: FAIL: $*" >&2
  [ -n "$GAME_LOG" ] && [ -s "$GAME_LOG" ] && { echo "game output:" >&2; cat "$GAME_LOG" >&2; }
  exit 1
}
# replay FILE: the headless replay's last line; fails unless it ends with status 0.
replay() {
  local out
  out="$(DISPLAY='' timeout 60 "$bin" --play "$1" --headless 2>&1)" || fail "--play $1 --headless: status $?: $out"
  printf '%s\n' "${out##*$'\n'}"
}
polls_of() { sed -n 's/^replay: \([0-9]*\) polls, digest [0-9a-f]\{16\}$/\1/p' <<<"$1"; }

xvfb_start || exit 1
export E2E_DATA="$E2E_TMP/data"
kept="$E2E_DATA/tarven/recordings"

echo "refused files: one line, status 2, no window"
printf 'hello\n' >"$E2E_TMP/not-a-recording"
printf 'tarven-recording 1\nprogram 1.0\n' >"$E2E_TMP/cut-short"
while IFS='|' read -r file words; do
  out="$(DISPLAY='' timeout 10 "$bin" --play "$file" 2>&1)"
  got=$?
  [ "$got" = 2 ] || fail "--play $file: exit status $got, expected 2 ($out)"
  [ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "--play $file: more than one line: $out"
  [[ "$out" == "tarven: $file: "*"$words"* ]] || fail "--play $file: '$out' does not say '$words'"
done <<EOF2
$E2E_TMP/not-a-recording|not a Tarven recording
$E2E_TMP/cut-short|cut short
$E2E_TMP/missing|cannot be read (No such file or directory)
$E2E_TMP|cannot be read (Is a directory)
EOF2

echo "the program's headless replay of the kept games agrees with their courses"
for game in "$here"/../replays/*.tarven; do
  course="${game%.tarven}.course"
  expected="replay: $(sed -n 's/^polls //p' "$course") polls, digest $(sed -n 's/^digest //p' "$course")"
  [ "$(replay "$game")" = "$expected" ] || fail "$(basename "$game"): '$(replay "$game")', not '$expected'"
  # The headless machine's own program, built beside the desktop one, says the same.
  out="$(timeout 60 "$(dirname "$bin")/tarven-headless" "$game" 2>&1)" || fail "tarven-headless $game: status $?: $out"
  [ "${out##*$'\n'}" = "$expected" ] || fail "tarven-headless $(basename "$game"): '${out##*$'\n'}', not '$expected'"
done

echo "a game is kept by itself, and replays the same way every time"
game_start "$bin" && game_wait_window 20 || fail "no window"
game_keys 60 x x a 2 4 2 2 4
sleep 0.5
game_keys 40 Escape
game_wait_exit 15
[ "$GAME_STATUS" = 0 ] || fail "exit status $GAME_STATUS after Escape"
mapfile -t games < <(ls "$kept" 2>/dev/null)
[ "${#games[@]}" = 1 ] || fail "kept games: ${games[*]:-none}"
[[ "${games[0]}" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\.tarven$ ]] || fail "named ${games[0]}"
first="$(replay "$kept/${games[0]}")"
[ -n "$(polls_of "$first")" ] || fail "the replay said: $first"
[ "$(replay "$kept/${games[0]}")" = "$first" ] || fail "two replays differ"
echo "  $first"

echo "the window replay ends at the end of the recording"
game_start "$bin" --play "$kept/${games[0]}" && game_wait_window 20 || fail "no window for the replay"
game_wait_exit 30
[ "$GAME_STATUS" = 0 ] || fail "the replay ended with status $GAME_STATUS"
[ "$(ls "$kept" | wc -l)" = 1 ] || fail "a replay was kept as a game"

echo "Escape ends a window replay early"
game_start "$bin" --record "$E2E_TMP/long.tarven" && game_wait_window 20 || fail "no window"
game_keys 60 x a
sleep 6
game_keys 40 Escape
game_wait_exit 15
game_start "$bin" --play "$E2E_TMP/long.tarven" && game_wait_window 20 || fail "no window for the replay"
started=$SECONDS
sleep 1
game_keys 40 x 4 Escape
game_wait_exit 15
[ "$GAME_STATUS" = 0 ] || fail "Escape: status $GAME_STATUS"
((SECONDS - started < 5)) || fail "the replay went on after Escape"

echo "a program ended by SIGTERM finishes its recording"
game_start "$bin" --record "$E2E_TMP/term.tarven" && game_wait_window 20 || fail "no window"
game_keys 60 x x a
sleep 0.5
game_terminate TERM
game_wait_exit 15
[ "$GAME_STATUS" = 0 ] || fail "SIGTERM: status $GAME_STATUS"
out="$(DISPLAY='' timeout 60 "$bin" --play "$E2E_TMP/term.tarven" --headless 2>&1)" || fail "SIGTERM: $out"
[[ "$out" == *"the recording stops before the game ended"* ]] || fail "SIGTERM: $out"
polls="$(polls_of "${out##*$'\n'}")"
# Its last polls were written on the way out, not at the last flush a second before.
[ -n "$polls" ] && ((polls >= 100)) || fail "SIGTERM: only '$out'"

echo "a killed program leaves a recording that replays up to where it stopped"
game_start "$bin" --record "$E2E_TMP/killed.tarven" && game_wait_window 20 || fail "no window"
game_keys 60 x x a 2 2 4
sleep 2.5
game_terminate KILL
game_wait_exit 15
out="$(DISPLAY='' timeout 60 "$bin" --play "$E2E_TMP/killed.tarven" --headless 2>&1)" || fail "killed: $out"
[[ "$out" == *"the recording stops before the game ended"* ]] || fail "killed: $out"
polls="$(polls_of "${out##*$'\n'}")"
# Passes run at 250 a second: two seconds at least were flushed before the kill.
[ -n "$polls" ] && ((polls >= 400)) || fail "killed: only '$out'"
echo "  $polls polls kept"
echo "a run that cannot open a window keeps no game and pushes none of the ten out"
ten="$E2E_TMP/ten-data/tarven/recordings"
mkdir -p "$ten"
for i in 0 1 2 3 4 5 6 7 8 9; do cp "$kept/${games[0]}" "$ten/2000-01-01_00-00-0$i.tarven"; done
before="$(ls -l --time-style=+%s "$ten")"
for args in "" "--record $E2E_TMP/failed.tarven"; do
  # shellcheck disable=SC2086
  out="$(DISPLAY='' WAYLAND_DISPLAY='' XDG_DATA_HOME="$E2E_TMP/ten-data" XDG_CONFIG_HOME="$E2E_TMP/ten-config" \
    timeout 20 "$bin" $args 2>&1)"
  status=$?
  [ "$status" = 1 ] || fail "no display, '$args': status $status ($out)"
  [[ "$out" == "tarven: cannot open a window"* ]] || fail "no display, '$args': $out"
  [ "$(ls -l --time-style=+%s "$ten")" = "$before" ] || fail "no display, '$args': the kept games changed: $(ls "$ten")"
done
[ ! -e "$E2E_TMP/failed.tarven" ] || fail "a start that failed left $(wc -c <"$E2E_TMP/failed.tarven") bytes in --record's file"
echo "  the same ten, and no file for --record"

echo "a replay says over the picture how far it is, and a screenshot of it holds only the game"
game_start "$bin" --record "$E2E_TMP/still.tarven" && game_wait_window 20 || fail "no window"
sleep 6
game_keys 40 Escape
game_wait_exit 15
game_start "$bin" --play "$E2E_TMP/still.tarven" && game_wait_window 20 || fail "no window for the replay"
report=""
for ((i = 0; i < 20; i++)); do
  screenshot_window "$E2E_TMP/replay.png" && report="$("$here/check_picture.py" shop-notice "$E2E_TMP/replay.png" 2>&1)" && break
  report="${report:-no screenshot}"
  sleep 0.2
done
[ "$i" -lt 20 ] || fail "no notice over the replay's shop: $report"
title="$(xdotool getwindowname "$GAME_WIN")"
[[ "$title" =~ ^Tarven:\ replay\ 0:0[0-6]\ of\ 0:0[5-7]$ ]] || fail "the replay's title is '$title'"
echo "  $report; title '$title'"
shot="$(game_save_picture)"
[ -n "$shot" ] || fail "F12 in the replay saved no picture"
report="$("$here/check_picture.py" shop "$shot" 2>&1)" || fail "the screenshot of the replay is not the shop alone: $report"
echo "  F12 saved the shop alone: $report"
game_keys 40 Escape
game_wait_exit 15
[ "$GAME_STATUS" = 0 ] || fail "Escape in the replay: status $GAME_STATUS"
echo "recordings: all passed"
