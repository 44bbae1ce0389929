#!/usr/bin/env bash
# Builds the web version into build/web/ and serves it through the relay, tarven-relay,
# which plays its rooms at the same address: two tabs play online out of the box. It
# installs what is missing first, and says what it builds (then the build's own progress),
# nothing when everything is built already.
#   ./web.sh                  build and serve on http://127.0.0.1:8000 (or the port in $PORT)
#   ./web.sh --bind ADDR      serve on ADDR, one of this machine's, for the machines that reach it
#   ./web.sh --public         serve on every address of this machine, for the whole network
#   ./web.sh build            only build
# TARVEN_RELAY_BUILD_DIR: the relay's build folder (build/relay when not set), one configured
# already builds only the relay there.
# The port is looked at before anything is built, and the address told once the relay
# listens on it.
set -euo pipefail
cd "$(dirname "$0")"

usage() { echo "usage: ./web.sh [build] | ./web.sh [--bind ADDR | --public]   (PORT=N for another port than 8000)"; }
mode=serve
bind=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    build) mode=build ;;
    --public) bind= ;;
    --bind)
      if [ $# -lt 2 ] || [ -z "$2" ]; then usage >&2; exit 2; fi
      bind="$2"
      shift
      ;;
    --bind=?*) bind="${1#--bind=}" ;;
    -h | --help) usage; exit 0 ;;
    *) echo "web.sh: unknown option '$1'" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
port="${PORT:-8000}"
case "$port" in
  '' | *[!0-9]*) echo "web.sh: PORT must be a number, not '$port'" >&2; exit 2 ;;
esac

scripts/ensure-packages.sh cmake make g++ console-setup-linux emscripten node-acorn python3 nodejs
if [ "$mode" = serve ]; then
  scripts/ensure-packages.sh libcli11-dev libtomlplusplus-dev libpng-dev libgif-dev libenet-dev libboost-dev libssl-dev \
    zlib1g-dev pkg-config
  # Before a minute of building: the address must be one of this machine's, and the port free on it.
  if ! why=$(python3 - "${bind:-::}" "$port" <<'EOF' 2>&1
import ipaddress, socket, sys
address, port = sys.argv[1], int(sys.argv[2])
try:
    family = socket.AF_INET6 if ipaddress.ip_address(address).version == 6 else socket.AF_INET
except ValueError:
    sys.exit("it is no IPv4 or IPv6 address")
try:
    s = socket.socket(family, socket.SOCK_STREAM)
except OSError:
    # No IPv6 here: the relay takes every IPv4 address then.
    family, address = socket.AF_INET, "0.0.0.0"
    s = socket.socket(family, socket.SOCK_STREAM)
with s:
    # As the relay binds: a port left in TIME_WAIT is free, and [::] takes IPv4 too.
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    if family == socket.AF_INET6 and address == "::":
        s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
    try:
        s.bind((address, port))
    except OSError as error:
        sys.exit(error.strerror)
EOF
  ); then
    where="${bind:-every address}"
    echo "web.sh: cannot serve on $where, port $port: $why" >&2
    case "$why" in *"in use"*) echo "(another program has it: stop it, or choose another with PORT=N ./web.sh)" >&2 ;; esac
    exit 1
  fi
fi

# Configures FOLDER with the command after TARGETS (the first time, or each time with
# `always`, so that a setting given takes), and builds TARGETS there, with one line that
# says so when there is something to do.
build() {
  local what="$1" folder="$2" targets="$3" when="$4" announced=0 said
  shift 4
  say() { echo "Building $what in $folder (a few minutes the first time) ..." >&2; }
  if [ ! -f "$folder/CMakeCache.txt" ]; then
    say
    announced=1
  fi
  if [ "$announced" = 1 ] || [ "$when" = always ]; then
    if ! said=$("$@" -S . -B "$folder" 2>&1); then
      printf '%s\n' "$said" >&2
      return 1
    fi
  fi
  cmake --build "$folder" --target "$targets" -j "$(nproc)" | while IFS= read -r line; do
    case "$line" in *"] Built target "*) continue ;; esac
    if [ "$announced" = 0 ]; then
      say
      announced=1
    fi
    printf '%s\n' "$line" >&2
  done
}

# Debian's emscripten finds its JavaScript optimizer's parser (node-acorn) only there.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# TARVEN_WERROR=ON or OFF, when set, is the build's from then on.
werror=()
[ -z "${TARVEN_WERROR:-}" ] || werror=(-DTARVEN_WERROR="$TARVEN_WERROR")
# The page's GIF encoder, from its lock file (again when the lock file changed).
if [ ! -f src/web/page/node_modules/.package-lock.json ] ||
   [ src/web/page/package-lock.json -nt src/web/page/node_modules/.package-lock.json ]; then
  (cd src/web/page && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
build "the web version" build/emscripten all always emcmake cmake -DCMAKE_BUILD_TYPE=Release "${werror[@]}"
rm -rf build/web
cmake --install build/emscripten --prefix build/web >/dev/null
[ "$mode" = build ] && { echo "built build/web/: $(cd build/web && echo *)"; exit 0; }

# The relay, built for this machine in a folder of its own (no SDL needed).
relay_build="${TARVEN_RELAY_BUILD_DIR:-build/relay}"
build "the relay" "$relay_build" tarven-relay once \
  cmake -DCMAKE_BUILD_TYPE=Release -DTARVEN_BUILD_GAME=OFF -DTARVEN_BUILD_TESTS=OFF

# The address to give a friend: the one served or, serving every address, this machine's
# first on the network (as `hostname -I` names them).
url() { case "$1" in *:*) echo "http://[$1]:$port/" ;; *) echo "http://$1:$port/" ;; esac; }
case "$bind" in
  127.* | ::1) announce="Tarven is at $(url "$bind"), online play too (this machine only: --public serves the network; Ctrl+C stops the server)" ;;
  '')
    lan=$(hostname -I 2>/dev/null | awk '{print $1}' || true)
    if [ -n "$lan" ]; then
      announce="Tarven is at $(url "$lan") for every machine of the network, online play too
(open that address here too, as the room links you send are the page's own; Ctrl+C stops the server)"
    else
      announce="Tarven is at $(url 127.0.0.1) and at this machine's every address, port $port, online play too (Ctrl+C stops the server)"
    fi
    ;;
  *) announce="Tarven is at $(url "$bind") for the machines that reach that address, online play too (Ctrl+C stops the server)" ;;
esac

relay=("$relay_build/tarven-relay" --web build/web --port "$port")
[ -z "$bind" ] || relay+=(--bind "$bind")
# Told once the relay listens; Ctrl+C reaches the relay, which closes its rooms and ends.
"${relay[@]}" | while IFS= read -r line; do
  case "$line" in
    "listening on "*) echo "$announce" ;;
    *) printf '%s\n' "$line" ;;
  esac
done
