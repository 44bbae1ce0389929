#!/usr/bin/env bash
# Two real programs, each in its own window under one private X server, play one game
# over 127.0.0.1: the titles say what the connection does, each machine takes only its
# own side's keys, Escape at the guest ends the game on both, and both keep recordings of
# the same game. Then a guest that vanishes, and a port that is taken.
#
# usage: tests/e2e/network.sh PATH_TO_TARVEN
set -uo pipefail
bin="${1:?usage: network.sh PATH_TO_TARVEN}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/xvfb-lib.sh"

fail() {
  echo "network: FAIL: $*" >&2
  for log in "${HOST_LOG:-}" "${GUEST_LOG:-}"; do
    [ -n "$log" ] && [ -s "$log" ] && { echo "== $log" >&2; cat "$log" >&2; }
  done
  exit 1
}
# wait_title PID PATTERN: the window of PID comes up with a title matching PATTERN within
# 20 s; prints its id.
wait_title() {
  local i id
  for ((i = 0; i < 200; i++)); do
    for id in $(xdotool search --onlyvisible --pid "$1" --name '^Tarven' 2>/dev/null); do
      [[ "$(xdotool getwindowname "$id" 2>/dev/null)" =~ $2 ]] && { echo "$id"; return 0; }
    done
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
keys_to() {  # keys_to WINDOW KEY...: focuses the window and types the keys
  GAME_WIN="$1"
  shift
  game_keys 80 "$@"
}
# start_machine NAME ARGS...: sets NAME_PID and NAME_LOG
start_machine() {
  local name="$1"
  shift
  game_start "$bin" "$@" || fail "cannot start $name"
  printf -v "${name}_PID" '%s' "$GAME_PID"
  printf -v "${name}_LOG" '%s' "$GAME_LOG"
}
wait_exit() {  # wait_exit PID SECONDS: sets GAME_STATUS (124: still running)
  GAME_PID="$1"
  game_wait_exit "$2"
}
replay_line() {
  local out
  out="$(DISPLAY='' timeout 120 "$bin" --play "$1" --headless 2>&1)" || fail "--play $1: $out"
  printf '%s\n' "${out##*$'\n'}"
}

xvfb_start || exit 1
port=$((20000 + RANDOM % 20000))

echo "a game between two programs"
E2E_DATA="$E2E_TMP/host-data" start_machine HOST --host "$port"
host_win="$(wait_title "$HOST_PID" "waiting for a player on port $port")" || fail "host title: waiting"
E2E_DATA="$E2E_TMP/guest-data" start_machine GUEST --join "127.0.0.1:$port"
guest_win="$(wait_title "$GUEST_PID" "playing with 127\.0\.0\.1:$port")" || fail "guest title"
wait_title "$HOST_PID" "playing with 127\.0\.0\.1:" >/dev/null || fail "host title: playing"
# Yellow buys a Small unit at the host, Green one at the guest; the other side's keys
# pressed at each machine are not taken.
keys_to "$host_win" x 2 x 2 a
keys_to "$guest_win" 2 x 2 x 4
sleep 1
keys_to "$guest_win" Escape
wait_exit "$GUEST_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the guest did not end with status 0 after its Escape"
wait_exit "$HOST_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the host did not end with status 0 after the guest's Escape"
host_game="$(ls "$E2E_TMP"/host-data/tarven/recordings/*.tarven)" || fail "no recording at the host"
guest_game="$(ls "$E2E_TMP"/guest-data/tarven/recordings/*.tarven)" || fail "no recording at the guest"
host_line="$(replay_line "$host_game")"
[ "$(replay_line "$guest_game")" = "$host_line" ] || fail "the two recordings differ: $host_line"
echo "  both: $host_line"

echo "a guest that vanishes: the host says so and ends with status 1"
E2E_DATA="$E2E_TMP/host-data" start_machine HOST --host "$port"
wait_title "$HOST_PID" "waiting for a player" >/dev/null || fail "host title: waiting"
E2E_DATA="$E2E_TMP/guest-data" start_machine GUEST --join "127.0.0.1:$port"
wait_title "$GUEST_PID" "playing with" >/dev/null || fail "guest title"
sleep 1
kill -KILL "$GUEST_PID"
wait "$GUEST_PID" 2>/dev/null
started=$SECONDS
wait_exit "$HOST_PID" 20; [ "$GAME_STATUS" = 1 ] || fail "the host did not end with status 1"
echo "  the host noticed in $((SECONDS - started)) s"
grep -q "^tarven: the connection to 127.0.0.1:[0-9]* was lost$" "$HOST_LOG" || fail "no line at the host"

echo "a port that is taken: one line, status 1, no window"
E2E_DATA="$E2E_TMP/host-data" start_machine HOST --host "$port"
wait_title "$HOST_PID" "waiting for a player" >/dev/null || fail "host title: waiting"
out="$(DISPLAY='' timeout 10 "$bin" --host "$port" 2>&1)"
status=$?
[ "$status" = 1 ] || fail "a second host on port $port: status $status ($out)"
[ "$out" = "tarven: cannot listen on port $port (is another game there?)" ] || fail "a second host said: $out"
kill -TERM "$HOST_PID"
wait_exit "$HOST_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the waiting host did not end on SIGTERM"
echo "network: all passed"
