# shellcheck shell=bash
# For the tests that run several real programs side by side under one X server (sourced
# after xvfb-lib.sh, with $bin the program): each machine's window, keys, end and replay.

# wait_title PID PATTERN: the window of PID comes up with a title matching PATTERN within
# 20 s; prints its id. (--all: a window of that program and with that title, not either.)
wait_title() {
  local i id
  for ((i = 0; i < 200; i++)); do
    for id in $(xdotool search --all --onlyvisible --pid "$1" --name '^Tarven' 2>/dev/null); do
      [[ "$(xdotool getwindowname "$id" 2>/dev/null)" =~ $2 ]] && { echo "$id"; return 0; }
    done
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# keys_to WINDOW KEY...: focuses the window and types the keys, $KEY_DELAY_MS apart
keys_to() {
  GAME_WIN="$1"
  shift
  game_keys "${KEY_DELAY_MS:-80}" "$@"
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
# replay_line FILE: the last line of a headless replay of FILE, its polls and digest
replay_line() {
  local out
  out="$(DISPLAY='' timeout 120 "$bin" --play "$1" --headless 2>&1)" || fail "--play $1: $out"
  printf '%s\n' "${out##*$'\n'}"
}
