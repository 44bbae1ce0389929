#!/usr/bin/env bash
# Records the real game's sound through SDL's disk audio driver and checks it: two buy
# beeps in the shop, Yellow's fire sweep and the burst tone of every unit its level shot
# destroys (its own three at the start point, then Green's three).
#
# usage: audio_capture.sh TARVEN_BINARY
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:?usage: audio_capture.sh TARVEN_BINARY}"
# shellcheck source=xvfb-lib.sh
source "$here/xvfb-lib.sh"

xvfb_start || exit 1
raw="$E2E_TMP/sound.raw"
# The driver writes what the device is opened with: 16-bit mono at 48 kHz.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$raw"
game_start "$bin" || exit 1
game_wait_window 20 || exit 1
sleep 0.5

e2e_log "shop: Green to Ready and buys there (a beep, nothing bought)"
game_keys 60 2 2 2 2 2 2 4
sleep 0.5
e2e_log "shop: Yellow to Ready and buys (a beep, the battle begins)"
game_keys 60 x x x x x x
sleep 0.3
game_keys 60 a
sleep 0.8
e2e_log "placement: every unit dropped at its side's start point"
game_keys 150 s s s 5 5 5
sleep 0.8
e2e_log "battle: Yellow fires level"
game_keys 60 d
# The sweep, 1.1 s of flight and six bursts of about a second each.
sleep 8.5

if ! game_running; then
  e2e_log "the game ended on its own; its output:"; cat "$GAME_LOG" >&2
  exit 1
fi
game_terminate
game_wait_exit 10
# Closing the device flushes the file; a game killed without closing it may lose its tail.
[ "$GAME_STATUS" = 0 ] || e2e_log "the game exited with status $GAME_STATUS"
if [ ! -s "$raw" ]; then
  e2e_log "the disk audio driver wrote nothing to $raw; the game's output:"; cat "$GAME_LOG" >&2
  exit 1
fi

if python3 "$here/check_sound.py" "$raw" 2 1 6; then
  echo "audio_capture: passed"
else
  echo "audio_capture: FAILED"
  exit 1
fi
