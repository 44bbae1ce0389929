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

# cpu_ns DIR: nanoseconds a process or thread has run, from its schedstat (the scheduler's
# own count, finer than the 10 ms ticks of its stat file).
cpu_ns() { awk '{print $1}' "$1/schedstat"; }

# The whole process: its threads' times summed (threads that ended are not counted).
process_ns() {
  local total=0 task
  for task in /proc/"$GAME_PID"/task/*; do total=$((total + $(cpu_ns "$task" 2>/dev/null || echo 0))); done
  echo "$total"
}

measure() {
  local label="$1" task before=() names=() i=0 total_before total_after
  total_before="$(process_ns)"
  for task in /proc/"$GAME_PID"/task/*; do
    names+=("$(cat "$task/comm")")
    before+=("$(cpu_ns "$task")")
  done
  sleep "$span"
  total_after="$(process_ns)"
  awk -v a="$total_before" -v b="$total_after" -v s="$span" -v l="$label" \
    'BEGIN { printf "%s: %.2f %% of one core\n", l, (b - a) / 1e7 / s }'
  for task in /proc/"$GAME_PID"/task/*; do
    [ -r "$task/schedstat" ] || continue
    awk -v n="${names[$i]}" -v a="${before[$i]}" -v b="$(cpu_ns "$task")" -v s="$span" \
      'BEGIN { printf "  thread %-16s %.2f %%\n", n, (b - a) / 1e7 / s }'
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
