# shellcheck shell=bash
# Helpers for driving the real game in a private X server. Source this file, then:
#
#   xvfb_start                       # private Xvfb, DISPLAY exported, cleanup on exit
#   game_start "$bin"                # runs the game, sets GAME_PID and GAME_LOG
#   game_wait_window 20              # sets GAME_WIN, focuses it
#   game_keys 80 x x 2 a             # key names as xdotool knows them
#   screenshot_window shot.png
#   game_terminate; game_wait_exit 10; echo "status $GAME_STATUS"
#
# Every function returns non-zero (with a message on stderr) when it fails; none exits.
# Needs: Xvfb, xdotool, xwd, ImageMagick's convert.

E2E_TMP=""            # scratch directory of this run (removed on exit unless E2E_KEEP=1);
                      # made by xvfb_start or e2e_init_tmp
XVFB_PID=""           # process id of the private X server
GAME_PID=""           # process id of the game started last
GAME_LOG=""           # file holding the game's stdout and stderr
GAME_WIN=""           # X window id of the game's window
GAME_STATUS=""        # exit status set by game_wait_exit (124 on timeout)

# e2e_log MESSAGE...: prints a progress line on stderr.
e2e_log() { printf '[e2e] %s\n' "$*" >&2; }

# e2e_init_tmp: creates the scratch directory E2E_TMP once (call it directly, not in $(...)).
e2e_init_tmp() {
  [ -n "$E2E_TMP" ] || E2E_TMP="$(mktemp -d "${TMPDIR:-/tmp}/tarven-e2e.XXXXXX")"
}

# xvfb_cleanup: stops the game and the X server started here and removes the scratch directory.
xvfb_cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
    kill -TERM "$GAME_PID" 2>/dev/null
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.2; done
    kill -KILL "$GAME_PID" 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill -TERM "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
  XVFB_PID=""
  if [ -n "$E2E_TMP" ] && [ "${E2E_KEEP:-0}" != 1 ]; then rm -rf "$E2E_TMP"; fi
}

# xvfb_start [WxHxDEPTH]: starts Xvfb on a free display (default 1920x1080x24), exports DISPLAY
# and installs an EXIT trap that calls xvfb_cleanup (and then any EXIT trap set before).
xvfb_start() {
  local screen="${1:-1920x1080x24}" tmp fdfile i display=""
  e2e_init_tmp
  tmp="$E2E_TMP"
  fdfile="$tmp/xvfb-display"
  : >"$fdfile"
  # -displayfd lets the server pick the first free display number and report it when ready.
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fdfile" >"$tmp/xvfb.log" 2>&1 &
  XVFB_PID=$!
  local previous_trap
  previous_trap="$(trap -p EXIT | sed -e "s/^trap -- '//" -e "s/' EXIT\$//")"
  # shellcheck disable=SC2064
  trap "xvfb_cleanup; ${previous_trap:-:}" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  for ((i = 0; i < 200; i++)); do
    display="$(tr -dc '0-9' <"$fdfile")"
    [ -n "$display" ] && break
    if ! kill -0 "$XVFB_PID" 2>/dev/null; then
      e2e_log "Xvfb failed to start:"; cat "$tmp/xvfb.log" >&2; return 1
    fi
    sleep 0.05
  done
  if [ -z "$display" ]; then e2e_log "Xvfb reported no display within 10 s"; return 1; fi
  export DISPLAY=":$display"
  unset XAUTHORITY WAYLAND_DISPLAY
  e2e_log "Xvfb on $DISPLAY ($screen)"
}

# game_start BINARY [ARGS...]: starts the game in the background with a quiet, predictable
# environment (dummy audio unless SDL_AUDIODRIVER is set, no input method, settings in a
# fresh folder of its own unless E2E_CONFIG names one (holding an empty settings file, so
# that the first run's hint does not cover the picture), kept games likewise unless E2E_DATA
# names a folder, screenshots in E2E_TMP/pictures);
# sets GAME_PID, GAME_LOG.
game_start() {
  local bin="$1"; shift
  if [ ! -x "$bin" ]; then e2e_log "not an executable: $bin"; return 1; fi
  e2e_init_tmp
  GAME_LOG="$E2E_TMP/game-$(date +%s%N).log"
  GAME_WIN=""
  GAME_STATUS=""
  local config="${E2E_CONFIG:-}"
  if [ -z "$config" ]; then
    config="$E2E_TMP/config-$(date +%s%N)"
    mkdir -p "$config/tarven" && : >"$config/tarven/settings.toml"
  fi
  XDG_CONFIG_HOME="$config" XDG_PICTURES_DIR="$E2E_TMP/pictures" \
  XDG_DATA_HOME="${E2E_DATA:-$E2E_TMP/data-$(date +%s%N)}" \
  SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SDL_VIDEODRIVER=x11 XMODIFIERS=@im=none \
    GTK_IM_MODULE='' QT_IM_MODULE='' SDL_IM_MODULE='' \
    "$bin" "$@" >"$GAME_LOG" 2>&1 </dev/null &
  GAME_PID=$!
  e2e_log "started $bin (pid $GAME_PID)"
}

# game_running: true while the game started last is still running.
game_running() { [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; }

# game_wait_window [TIMEOUT_S]: waits (default 20 s) for the window titled "Tarven" (or "Tarven: " or "Tarven — "
# and a notice), sets GAME_WIN,
# gives it the keyboard focus and puts the pointer on it. Fails early if the game exits.
game_wait_window() {
  local timeout="${1:-20}" deadline ids
  deadline=$((SECONDS + timeout))
  while ((SECONDS < deadline)); do
    if ! game_running; then
      e2e_log "the game exited before showing its window; its output:"; cat "$GAME_LOG" >&2
      return 1
    fi
    ids="$(xdotool search --onlyvisible --pid "$GAME_PID" --name '^Tarven([: ].*)?$' 2>/dev/null)" ||
      ids="$(xdotool search --onlyvisible --name '^Tarven([: ].*)?$' 2>/dev/null)" || ids=""
    if [ -n "$ids" ]; then
      GAME_WIN="$(printf '%s\n' "$ids" | head -n 1)"
      game_focus
      e2e_log "window $GAME_WIN is up ($(window_size))"
      return 0
    fi
    sleep 0.1
  done
  e2e_log "no window titled Tarven within ${timeout} s"
  return 1
}

# game_focus: gives GAME_WIN the keyboard focus (works without a window manager).
game_focus() {
  xdotool windowraise "$GAME_WIN" 2>/dev/null
  xdotool mousemove --window "$GAME_WIN" 5 5 2>/dev/null
  timeout 5 xdotool windowfocus --sync "$GAME_WIN" 2>/dev/null || xdotool windowfocus "$GAME_WIN" 2>/dev/null
  return 0
}

# game_keys DELAY_MS KEY...: types the keys one by one through XTEST (real key events), DELAY_MS apart.
game_keys() {
  local delay="$1"; shift
  game_focus
  xdotool key --delay "$delay" "$@"
}
# game_save_picture: F12 in the game, then the path of the picture it saved (under the
# test's pictures folder), once written; empty if none came within 5 s.
game_save_picture() {
  local i shot=""
  game_keys 40 F12
  for ((i = 0; i < 50; i++)); do
    shot="$(ls "$E2E_TMP"/pictures/tarven/tarven-*.png 2>/dev/null | head -n 1)"
    [ -n "$shot" ] && break
    sleep 0.1
  done
  [ -n "$shot" ] && sleep 0.5  # written whole
  printf '%s\n' "$shot"
}

# window_geometry: prints "X Y WIDTH HEIGHT" of GAME_WIN in root coordinates.
window_geometry() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$GAME_WIN" | grep -E '^(X|Y|WIDTH|HEIGHT)=[0-9-]+$')"
  printf '%s %s %s %s\n' "$X" "$Y" "$WIDTH" "$HEIGHT"
}

# window_size: prints "WIDTHxHEIGHT" of GAME_WIN.
window_size() { local g; read -ra g <<<"$(window_geometry)"; printf '%sx%s\n' "${g[2]}" "${g[3]}"; }

# window_resize WIDTH HEIGHT: resizes GAME_WIN and waits until the server reports the new size.
window_resize() {
  local i
  xdotool windowsize --sync "$GAME_WIN" "$1" "$2" 2>/dev/null || xdotool windowsize "$GAME_WIN" "$1" "$2"
  for ((i = 0; i < 100; i++)); do
    [ "$(window_size)" = "$1x$2" ] && return 0
    sleep 0.05
  done
  e2e_log "window did not become $1x$2 (is $(window_size))"; return 1
}

# screenshot_root OUT.png: saves the whole X screen.
screenshot_root() { xwd -root -silent | convert xwd:- -strip "png:$1"; }

# screenshot_window OUT.png: saves the screen area covered by GAME_WIN, cropped to the window.
screenshot_window() {
  local g
  read -ra g <<<"$(window_geometry)"
  xwd -root -silent | convert xwd:- -crop "${g[2]}x${g[3]}+${g[0]}+${g[1]}" +repage -strip "png:$1"
}

# game_terminate [SIGNAL]: sends SIGTERM (or SIGNAL) to the game.
game_terminate() { kill -"${1:-TERM}" "$GAME_PID"; }

# game_close_window: asks the game to close its window as a window manager would
# (WM_DELETE_WINDOW), falling back to destroying the window.
game_close_window() {
  python3 - "$GAME_WIN" <<'EOF' 2>/dev/null || xdotool windowclose "$GAME_WIN"
import ctypes, ctypes.util, os, sys
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(os.environ["DISPLAY"].encode())
if not d:
    sys.exit(1)
win = int(sys.argv[1], 0)
ev = Event()
ev.xclient.type = 33  # ClientMessage
ev.xclient.window = win
ev.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
ev.xclient.format = 32
ev.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
ev.xclient.data[1] = 0  # CurrentTime
if not x.XSendEvent(d, win, 0, 0, ctypes.byref(ev)):
    sys.exit(1)
x.XFlush(d)
x.XCloseDisplay(d)
EOF
}

# game_wait_exit [TIMEOUT_S]: waits (default 10 s) for the game to end; sets GAME_STATUS to its
# exit status (128+N for signal N, 124 on timeout) and returns it.
game_wait_exit() {
  local timeout="${1:-10}" deadline
  deadline=$((SECONDS + timeout))
  while game_running && ((SECONDS < deadline)); do sleep 0.05; done
  if game_running; then
    GAME_STATUS=124
    e2e_log "the game did not exit within ${timeout} s"
    return 124
  fi
  wait "$GAME_PID" 2>/dev/null
  GAME_STATUS=$?
  return "$GAME_STATUS"
}
