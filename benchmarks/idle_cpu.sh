#!/usr/bin/env bash
# The real program's CPU share while nobody presses a key, read from /proc over a span
# of seconds: whole process and each thread, in percent of one core.
#
# usage: benchmarks/idle_cpu.sh PATH_TO_TARVEN [SECONDS] [WINDOW_WxH]
# Runs under a private Xvfb (1920x1080) with SDL's dummy audio driver, idling in the
# shop; BANNER=1 also plays a short game to the game-over banner and idles there;
# MINIMISE=1 also measures the window iconified under openbox, when installed.
set -uo pipefail

bin="${1:?usage: idle_cpu.sh PATH_TO_TARVEN [SECONDS] [WINDOW_WxH]}"
span="${2:-10}"
size="${3:-960x720}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/../tests/e2e/xvfb-lib.sh"

hz="$(getconf CLK_TCK)"

# ticks FILE: user plus system time of a /proc stat file (the name in field 2 may hold spaces).
ticks() { sed -e 's/^.*) //' "$1" | awk '{print $12 + $13}'; }

measure() {
  local label="$1" task before=() names=() i=0 total_before total_after
  total_before="$(ticks "/proc/$GAME_PID/stat")"
  for task in /proc/"$GAME_PID"/task/*; do
    names+=("$(cat "$task/comm")")
    before+=("$(ticks "$task/stat")")
  done
  sleep "$span"
  total_after="$(ticks "/proc/$GAME_PID/stat")"
  awk -v a="$total_before" -v b="$total_after" -v s="$span" -v hz="$hz" -v l="$label" \
    'BEGIN { printf "%s: %.1f %% of one core\n", l, 100 * (b - a) / hz / s }'
  for task in /proc/"$GAME_PID"/task/*; do
    [ -r "$task/stat" ] || continue
    awk -v n="${names[$i]}" -v a="${before[$i]}" -v b="$(ticks "$task/stat")" -v s="$span" -v hz="$hz" \
      'BEGIN { printf "  thread %-16s %.1f %%\n", n, 100 * (b - a) / hz / s }'
    i=$((i + 1))
  done
}

xvfb_start 1920x1080x24 || exit 1
if [ "${MINIMISE:-0}" = 1 ] && command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  sleep 1
fi
game_start "$bin" || exit 1
game_wait_window 20 || exit 1
window_resize "${size%x*}" "${size#*x}" || exit 1
sleep 2
measure "shop, $size window, ${span} s"
if [ "${BANNER:-0}" = 1 ]; then
  # Yellow spends all on a Tiny unit, drops its four units on one point and fires level
  # through them; Green misses; Yellow is wiped out without money.
  game_keys 60 x x x a x x x 2 2 2 2 2 2 a s s s s
  for _ in 1 2 3; do game_keys 30 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 5; done
  game_keys 60 d
  sleep 8
  game_keys 60 4
  sleep 4
  [ -n "${BANNER_SHOT:-}" ] && screenshot_window "$BANNER_SHOT"
  measure "game-over banner, ${span} s"
fi
if [ "${MINIMISE:-0}" = 1 ]; then
  xdotool windowminimize "$GAME_WIN"
  sleep 1
  measure "minimised, ${span} s"
fi
