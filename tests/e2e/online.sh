#!/usr/bin/env bash
# Three real programs, each in its own window under one private X server, in one room of a
# real relay on 127.0.0.1: the maker makes the room and says its code, a guest joins it by
# the code, a watcher comes in late and follows; the game is played to the banner and all
# three keep recordings of the same game. Players killed mid-game take their seats back
# with the same command; one who leaves is told to the other at once. The invitation's
# link answers in each set-up: a relay that serves the page, a page set apart from the
# relay, and neither (the code and the command instead). Then the relay killed mid-game:
# every program says so and ends with status 1. And the lines of a relay nobody runs and
# of a room that does not exist, without a window.
#
# usage: tests/e2e/online.sh PATH_TO_TARVEN   (tarven-relay beside it)
set -uo pipefail
bin="${1:?usage: online.sh PATH_TO_TARVEN}"
relay_bin="$(dirname "$bin")/tarven-relay"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/xvfb-lib.sh"

RELAY_PID=""
RELAY_LOG=""
fail() {
  echo "online: FAIL: $*" >&2
  for log in "$RELAY_LOG" "${MAKER_LOG:-}" "${GUEST_LOG:-}" "${WATCHER_LOG:-}"; do
    [ -n "$log" ] && [ -s "$log" ] && { echo "== $log" >&2; cat "$log" >&2; }
  done
  exit 1
}
stop_all() {
  local pid
  for pid in "${MAKER_PID:-}" "${GUEST_PID:-}" "${WATCHER_PID:-}" "${BACK_PID:-}" "$RELAY_PID" "${PAGE_PID:-}"; do
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  done
  return 0
}
[ -x "$relay_bin" ] || fail "no relay at $relay_bin"

# start_relay [ARGS...]: a relay on a port of its own choosing (or the --port in ARGS) that
# signs seats with the test's key; sets RELAY_PID, RELAY_LOG, SERVER.
start_relay() {
  local i line
  RELAY_LOG="$E2E_TMP/relay-$(date +%s%N).log"
  "$relay_bin" --bind 127.0.0.1 --port 0 --key "$E2E_TMP/relay.key" "$@" >"$RELAY_LOG" 2>&1 </dev/null &
  RELAY_PID=$!
  for ((i = 0; i < 100; i++)); do
    line="$(grep -m 1 -o 'listening on [0-9.]*:[0-9]*' "$RELAY_LOG")" && break
    kill -0 "$RELAY_PID" 2>/dev/null || fail "the relay did not start"
    sleep 0.1
  done
  [ -n "$line" ] || fail "the relay did not say where it listens"
  SERVER="ws://${line#listening on }"
}
# shellcheck source=tests/e2e/machines-lib.sh
. "$here/machines-lib.sh"
KEY_DELAY_MS=40
# make_room ARGS...: the maker, in room ROOM, its window MAKER_WIN, the link it gave LINK
# (empty when it gave the code and the command instead).
make_room() {
  local i line
  start_machine MAKER --online "$@"
  for ((i = 0; i < 100; i++)); do
    line="$(grep -m 1 '^room ' "$MAKER_LOG")" && break
    kill -0 "$MAKER_PID" 2>/dev/null || fail "the maker ended before it made a room"
    sleep 0.1
  done
  [[ "$line" =~ ^room\ ([A-Z2-9]{7})(\ (.*))?$ ]] || fail "the maker printed no room: '$line'"
  ROOM="${BASH_REMATCH[1]}"
  LINK="${BASH_REMATCH[3]}"
  if [ -z "$LINK" ]; then
    grep -q "^  tarven --online $ROOM --server $SERVER$" "$MAKER_LOG" || fail "no link, and no command to join: $(cat "$MAKER_LOG")"
  fi
  MAKER_WIN="$(wait_title "$MAKER_PID" "waiting for a player in room $ROOM")" || fail "maker title: waiting"
  # The window names the link (or the command) too, over the picture and in the title.
  line="$(xdotool getwindowname "$MAKER_WIN")"
  [ "$line" = "Tarven: waiting for a player in room $ROOM: ${LINK:-tarven --online $ROOM --server $SERVER}" ] ||
    fail "the maker's title: $line"
}
# answers URL: the HTTP status of a plain request for URL
answers() { curl -s -o /dev/null -w '%{http_code}' --max-time 10 "$1"; }

# scene_in WINDOW SCENE: a screenshot of the window shows SCENE (check_picture.py) within 10 s.
scene_in() {
  local i
  GAME_WIN="$1"
  for ((i = 0; i < 40; i++)); do
    screenshot_window "$E2E_TMP/scene.png" && "$here/check_picture.py" "$2" "$E2E_TMP/scene.png" >/dev/null 2>&1 && return 0
    sleep 0.25
  done
  "$here/check_picture.py" "$2" "$E2E_TMP/scene.png" >&2
  return 1
}

xvfb_start || exit 1
trap 'stop_all; xvfb_cleanup' EXIT

echo "a relay nobody runs, and a room that does not exist: one line, status 1, no window"
start_relay
out="$(DISPLAY='' XDG_CONFIG_HOME="$E2E_TMP/lone" XDG_DATA_HOME="$E2E_TMP/lone" timeout 20 \
  "$bin" --online ZZZZZZZ --server "$SERVER" 2>&1)"
status=$?
[ "$status" = 1 ] || fail "joining a room that does not exist: status $status ($out)"
[ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "joining a room that does not exist said more than a line: $out"
echo "  a room that does not exist: $out"
{ kill -KILL "$RELAY_PID"; wait "$RELAY_PID"; } 2>/dev/null
# The relay remembered stays when the one given is refused.
mkdir -p "$E2E_TMP/lone/tarven"
remembered='server = "ws://relay.example:7437"'
printf '%s\n' "$remembered" >"$E2E_TMP/lone/tarven/settings.toml"
out="$(DISPLAY='' XDG_CONFIG_HOME="$E2E_TMP/lone" XDG_DATA_HOME="$E2E_TMP/lone" timeout 20 \
  "$bin" --online --server "$SERVER" 2>&1)"
status=$?
[ "$status" = 1 ] || fail "a relay nobody runs: status $status ($out)"
[ "$out" = "tarven: cannot reach the relay at $SERVER/play: connection refused" ] || fail "a relay nobody runs: $out"
[ "$(cat "$E2E_TMP/lone/tarven/settings.toml")" = "$remembered" ] ||
  fail "a refused relay changed the settings: $(cat "$E2E_TMP/lone/tarven/settings.toml")"
echo "  a relay nobody runs: $out; the settings keep $remembered"

echo "a room played to the banner, a second guest refused, a watcher following from the middle"
start_relay
# The maker names the relay; the watcher, started with the same settings, finds it remembered.
config="$E2E_TMP/maker-config"
mkdir -p "$config/tarven" && : >"$config/tarven/settings.toml"
E2E_CONFIG="$config" E2E_DATA="$E2E_TMP/maker-data" make_room --server "$SERVER"
grep -q "^server = \"$SERVER\"$" "$config/tarven/settings.toml" || fail "the relay was not remembered"
[ -z "$LINK" ] || fail "a relay that serves no page, and no page set: the link $LINK"
echo "  a relay that serves no page: the code and $(grep -o 'tarven --online.*' "$MAKER_LOG")"
E2E_DATA="$E2E_TMP/guest-data" start_machine GUEST --online "$ROOM" --server "$SERVER"
guest_win="$(wait_title "$GUEST_PID" "playing with the other player in room $ROOM")" || fail "guest title"
wait_title "$MAKER_PID" "playing with the other player in room $ROOM" >/dev/null || fail "maker title: playing"
out="$(DISPLAY='' XDG_CONFIG_HOME="$E2E_TMP/lone" XDG_DATA_HOME="$E2E_TMP/lone" timeout 20 \
  "$bin" --online "$ROOM" --server "$SERVER" 2>&1)"
status=$?
[ "$status" = 1 ] || fail "a second guest: status $status ($out)"
[ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "a second guest was told more than a line: $out"
echo "  a second guest: $out"
# Green buys a Tiny unit, both go to Ready and Green's buy ends the shop; the other side's
# keys pressed at each machine are not taken.
keys_to "$MAKER_WIN" x x x x x x 2 4
keys_to "$guest_win" x a 2 2 2 4 2 2 2
sleep 0.5
keys_to "$guest_win" 4
sleep 1
E2E_CONFIG="$config" E2E_DATA="$E2E_TMP/watcher-data" start_machine WATCHER --watch "$ROOM"
watcher_win="$(wait_title "$WATCHER_PID" "in room $ROOM")" || fail "watcher title"
# Yellow places its three units 20 up, Green drops its four where they start; Yellow's
# level shell takes them all, Green's misses, and Green has lost.
for _ in 1 2 3; do
  keys_to "$MAKER_WIN" w w w w w w w w w w w w w w w w w w w w s
done
sleep 1.5
keys_to "$watcher_win" 5 s 4  # a watcher's keys count for nothing
keys_to "$guest_win" 5 5 5 5
sleep 1.5
# The shots, and Space on the banner, pressed again each second until the game ends: in
# the other side's turn a shot's key is nobody's, and so is Space before the banner, so
# an end with status 0 is the banner's.
for ((i = 0; i < 30; i++)); do
  kill -0 "$MAKER_PID" 2>/dev/null || break
  keys_to "$MAKER_WIN" d space
  kill -0 "$GUEST_PID" 2>/dev/null && keys_to "$guest_win" 4
  sleep 1
done
wait_exit "$MAKER_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the maker did not end with status 0 on the banner"
wait_exit "$GUEST_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the guest did not end with status 0"
wait_exit "$WATCHER_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the watcher did not end with status 0"
maker_line="$(replay_line "$(ls "$E2E_TMP"/maker-data/tarven/recordings/*.tarven)")"
for who in guest watcher; do
  line="$(replay_line "$(ls "$E2E_TMP/$who-data"/tarven/recordings/*.tarven)")"
  [ "$line" = "$maker_line" ] || fail "the $who's game differs from the maker's: $line, not $maker_line"
done
echo "  all three: $maker_line"
{ kill -TERM "$RELAY_PID"; wait "$RELAY_PID"; } 2>/dev/null

echo "players killed mid-game take their seats back with the same command"
# The relay serves a page (any folder of one): the invitation is its address, and answers.
site="$E2E_TMP/site"
mkdir -p "$site" && echo '<!doctype html><title>Tarven</title>' >"$site/index.html"
start_relay --web "$site"
E2E_DATA="$E2E_TMP/maker-data3" make_room --server "$SERVER"
[ "$LINK" = "http://${SERVER#ws://}/?room=$ROOM" ] || fail "the link of a relay that serves the page: $LINK"
[ "$(answers "$LINK")" = 200 ] || fail "the invitation $LINK answers $(answers "$LINK")"
echo "  a relay that serves the page: $LINK answers 200"
E2E_DATA="$E2E_TMP/guest-data3" start_machine GUEST --online "$ROOM" --server "$SERVER"
guest_win="$(wait_title "$GUEST_PID" "playing with")" || fail "guest title"
keys_to "$guest_win" 4
keys_to "$MAKER_WIN" a a
sleep 1
for who in guest maker; do
  if [ "$who" = guest ]; then pid="$GUEST_PID" other="$MAKER_PID"; else pid="$MAKER_PID" other="$GUEST_PID"; fi
  data="$E2E_TMP/$who-data3"
  { kill -KILL "$pid"; wait "$pid"; } 2>/dev/null
  wait_title "$other" "waiting for the other player" >/dev/null || fail "the other side did not wait for the $who killed"
  [ "$(stat -c %a "$data/tarven/room-$who-seat" 2>&1)" = 600 ] || fail "the $who's seat file: $(ls -l "$data/tarven" 2>&1)"
  # The guest's command: a maker's seat kept is taken back by it too.
  E2E_DATA="$data" start_machine BACK --online "$ROOM" --server "$SERVER"
  win="$(wait_title "$BACK_PID" "playing with the other player in room $ROOM")" || fail "the $who came back to no game: $(cat "$BACK_LOG")"
  wait_title "$other" "playing with" >/dev/null || fail "the other side did not see the $who back"
  if [ "$who" = guest ]; then GUEST_PID="$BACK_PID" GUEST_LOG="$BACK_LOG" guest_win="$win"; else MAKER_PID="$BACK_PID" MAKER_LOG="$BACK_LOG" MAKER_WIN="$win"; fi
  echo "  the $who killed by signal 9, started again with the same command: back in room $ROOM"
done
keys_to "$guest_win" 4
keys_to "$MAKER_WIN" a
sleep 1
# Escape in the shop ends the room's game: asked first, in the picture and the title.
keys_to "$MAKER_WIN" Escape
wait_title "$MAKER_PID" "^Tarven: Leave the game\? Esc again: leave, any other key: stay" >/dev/null ||
  fail "Escape in the shop did not ask first: $(xdotool getwindowname "$MAKER_WIN")"
kill -0 "$GUEST_PID" 2>/dev/null || fail "the first Escape ended the guest's game"
keys_to "$MAKER_WIN" Escape
wait_exit "$MAKER_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the maker taken back: status $GAME_STATUS at Escape"
wait_exit "$GUEST_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the guest taken back: status $GAME_STATUS at the maker's Escape"
maker_line="$(replay_line "$(ls -t "$E2E_TMP"/maker-data3/tarven/recordings/*.tarven | head -n 1)")"
guest_line="$(replay_line "$(ls -t "$E2E_TMP"/guest-data3/tarven/recordings/*.tarven | head -n 1)")"
[ "$maker_line" = "$guest_line" ] || fail "the players taken back kept different games: $maker_line, $guest_line"
for seat in "$E2E_TMP"/maker-data3/tarven/room-maker-seat "$E2E_TMP"/guest-data3/tarven/room-guest-seat; do
  [ ! -e "$seat" ] || fail "the seat outlived the game: $seat"
done
echo "  Escape at the maker asked first, Escape again ended it on both; both keep the whole game: $maker_line"

echo "a maker who leaves: its guest is told at once, and its game ends as a finished one"
make_room --server "$SERVER"
start_machine GUEST --online "$ROOM" --server "$SERVER"
wait_title "$GUEST_PID" "playing with" >/dev/null || fail "guest title"
GAME_WIN="$MAKER_WIN"
left_at=$SECONDS
game_close_window || fail "could not close the maker's window"
# Told well inside the minute a seat is kept for a player who may come back.
for ((i = 0; i < 100; i++)); do
  grep -q "^tarven: the other player left$" "$GUEST_LOG" && break
  sleep 0.1
done
grep -q "^tarven: the other player left$" "$GUEST_LOG" || fail "the guest was not told the other player left: $(cat "$GUEST_LOG")"
told=$((SECONDS - left_at))
wait_exit "$MAKER_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the maker that left: status $GAME_STATUS"
wait_exit "$GUEST_PID" 15; [ "$GAME_STATUS" = 0 ] || fail "the guest of a maker that left: status $GAME_STATUS"
echo "  the maker closed its window: within ${told} s the guest said \"the other player left\", then ended with status 0"
{ kill -TERM "$RELAY_PID"; wait "$RELAY_PID"; } 2>/dev/null

echo "a page set apart from the relay: the link is the page's, naming the relay"
start_relay --web "$site"
PAGE_PID="$RELAY_PID"
page_server="$SERVER"
start_relay
config="$E2E_TMP/page-config"
mkdir -p "$config/tarven" && printf 'page = "http://%s/"\n' "${page_server#ws://}" >"$config/tarven/settings.toml"
E2E_CONFIG="$config" make_room --server "$SERVER"
[ "$LINK" = "http://${page_server#ws://}/?room=$ROOM&server=$SERVER" ] || fail "the link with a page set: $LINK"
[ "$(answers "$LINK")" = 200 ] || fail "the invitation $LINK answers $(answers "$LINK")"
echo "  $LINK answers 200"
{ kill -KILL "$MAKER_PID"; wait "$MAKER_PID"; } 2>/dev/null
{ kill -TERM "$RELAY_PID" "$PAGE_PID"; wait "$RELAY_PID" "$PAGE_PID"; } 2>/dev/null
PAGE_PID=""

echo "the relay killed mid-game: every program says so and ends with status 1"
start_relay
E2E_DATA="$E2E_TMP/maker-data2" make_room --server "$SERVER"
echo "  the maker's window: '$(xdotool getwindowname "$MAKER_WIN")'"
# A watcher who comes while the maker still waits watches; nobody plays with it.
E2E_DATA="$E2E_TMP/watcher-data2" start_machine WATCHER --watch "$ROOM" --server "$SERVER"
watcher_win="$(wait_title "$WATCHER_PID" "in room $ROOM")" || fail "watcher title"
line="$(xdotool getwindowname "$watcher_win")"
[ "$line" = "Tarven: watching the game in room $ROOM" ] || fail "the watcher's title while the maker waits: $line"
[[ "$(xdotool getwindowname "$MAKER_WIN")" =~ waiting ]] || fail "the maker stopped waiting for the watcher"
echo "  a watcher before the guest: '$line'"
E2E_DATA="$E2E_TMP/guest-data2" start_machine GUEST --online "$ROOM" --server "$SERVER"
guest_win="$(wait_title "$GUEST_PID" "playing with")" || fail "guest title"
# F1 at the guest shows its keys over the game, which goes on: the guest's keys and the
# maker's take both cursors to OK meanwhile. Escape closes it and ends no game.
keys_to "$guest_win" F1
scene_in "$guest_win" keys-over || fail "F1 at the guest showed no keys over the shop"
keys_to "$guest_win" 2 2 2 2 2 2
keys_to "$MAKER_WIN" x x x x x x
scene_in "$MAKER_WIN" shop-ready || fail "the guest's keys under F1's keys did not reach the game"
keys_to "$guest_win" Escape
scene_in "$guest_win" shop-ready || fail "Escape did not close the guest's keys"
kill -0 "$GUEST_PID" 2>/dev/null || fail "Escape over the guest's keys ended its game"
echo "  F1 at the guest: its keys over the game, which went on under them; Escape closed them"
# The relay killed: every program keeps its seat and tries again, and says so; the relay
# started again on its port with its key takes the room back from its maker, and the game
# goes on to its end, the same on all three.
{ kill -KILL "$RELAY_PID"; wait "$RELAY_PID"; } 2>/dev/null
port="${SERVER##*:}"
for pid in "$MAKER_PID" "$GUEST_PID" "$WATCHER_PID"; do
  wait_title "$pid" "cannot reach the relay, trying again" >/dev/null || fail "a program did not say it tries the relay again"
done
echo "  the relay killed: all three say 'cannot reach the relay, trying again'"
started=$(date +%s%N)
start_relay --port "$port"
wait_title "$MAKER_PID" "playing with" >/dev/null || fail "the maker did not take its room back"
wait_title "$GUEST_PID" "playing with" >/dev/null || fail "the guest did not take its seat back"
wait_title "$WATCHER_PID" "watching" >/dev/null || fail "the watcher did not watch again"
back=$((($(date +%s%N) - started) / 1000000))
grep -q "brought back by its maker" "$RELAY_LOG" || fail "the relay started again did not take the room back"
keys_to "$MAKER_WIN" Escape Escape  # asked first, then left
for who in MAKER GUEST WATCHER; do
  pid_var="${who}_PID"
  wait_exit "${!pid_var}" 20
  [ "$GAME_STATUS" = 0 ] || fail "$who did not end the game with status 0 after the relay came back: $GAME_STATUS"
done
echo "  started again: every seat back $back ms after the relay's start; Escape ended the game on all three"
echo "online: all passed"
