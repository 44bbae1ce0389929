#!/usr/bin/env bash
# Two real programs, each in its own window under one private X server, play one game
# over 127.0.0.1: the titles say what the connection does (and the waiting host says so
# over its picture), each machine takes only its own side's keys, Escape at the guest ends
# the game on both, and both keep recordings of the same game. Then a guest killed
# mid-game that comes back to it, and a port that is taken.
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
# shellcheck source=tests/e2e/machines-lib.sh
. "$here/machines-lib.sh"

xvfb_start || exit 1
port=$((20000 + RANDOM % 20000))

echo "a game between two programs"
E2E_DATA="$E2E_TMP/host-data" start_machine HOST --host "$port"
host_win="$(wait_title "$HOST_PID" "waiting for a player on port $port")" || fail "host title: waiting"
# The wait is told over the picture too, above the shop that takes no key meanwhile.
GAME_WIN="$host_win"
for ((i = 0; i < 20; i++)); do
  screenshot_window "$E2E_TMP/waiting.png" && report="$("$here/check_picture.py" shop-notice "$E2E_TMP/waiting.png" 2>&1)" && break
  sleep 0.2
done
((i < 20)) || fail "the waiting host shows no notice over its shop: $report"
echo "  the host's wait over the picture: $report"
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

echo "a guest killed mid-game comes back with its seat; a stranger is refused meanwhile"
rm -rf "$E2E_TMP/host-data" "$E2E_TMP/guest-data"
E2E_DATA="$E2E_TMP/host-data" start_machine HOST --host "$port"
host_win="$(wait_title "$HOST_PID" "waiting for a player")" || fail "host title: waiting"
E2E_DATA="$E2E_TMP/guest-data" start_machine GUEST --join "127.0.0.1:$port"
guest_win="$(wait_title "$GUEST_PID" "playing with")" || fail "guest title"
seat="$E2E_TMP/guest-data/tarven/seat"
[ -f "$seat" ] || fail "the guest keeps no seat file"
[ "$(stat -c %a "$seat")" = 600 ] || fail "the seat file is readable by others: $(stat -c %a "$seat")"
keys_to "$host_win" x 2 x
keys_to "$guest_win" 2 x 2
sleep 1
kill -KILL "$GUEST_PID"
wait "$GUEST_PID" 2>/dev/null
wait_title "$HOST_PID" "waiting for the other player \([0-9]+ s\)" >/dev/null || fail "host title: waiting for the other player"
out="$(DISPLAY='' XDG_DATA_HOME="$E2E_TMP/stranger-data" timeout 20 "$bin" --join "127.0.0.1:$port" 2>&1)"
status=$?
[ "$status" = 1 ] || fail "a stranger joined the held seat: status $status ($out)"
[ "$out" = "tarven: the host has a game with its players already" ] || fail "the stranger was told: $out"
started=$SECONDS
E2E_DATA="$E2E_TMP/guest-data" start_machine GUEST --join "127.0.0.1:$port"
guest_win="$(wait_title "$GUEST_PID" "playing with")" || fail "the guest did not come back"
wait_title "$HOST_PID" "playing with 127\.0\.0\.1:" >/dev/null || fail "host title: playing again"
echo "  back and caught up in $((SECONDS - started)) s"
keys_to "$host_win" 4 a
keys_to "$guest_win" 4
sleep 1
keys_to "$guest_win" Escape
wait_exit "$GUEST_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the guest that came back did not end with status 0"
wait_exit "$HOST_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the host did not end with status 0"
[ ! -e "$seat" ] || fail "the seat file outlived the game"
host_game="$(ls "$E2E_TMP"/host-data/tarven/recordings/*.tarven)" || fail "no recording at the host"
guest_game="$(ls "$E2E_TMP"/guest-data/tarven/recordings/*.tarven | tail -n 1)" || fail "no recording at the guest"
host_line="$(replay_line "$host_game")"
[ "$(replay_line "$guest_game")" = "$host_line" ] || fail "the two recordings differ: $host_line"
echo "  both: $host_line"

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
