#!/usr/bin/env bash
# ./web.sh's serving: a port taken, or an address that is not this machine's, fails before
# anything is built or announced; --public serves every address and announces a link that
# answers with the page, and Ctrl+C (SIGINT to its process group, as a terminal sends it)
# stops it cleanly.
#
# usage: tests/e2e/web_script.sh BUILD_DIR/tarven   (its folder's tarven-relay serves)
set -euo pipefail
cd "$(dirname "$0")/../.."
relay_build="$(dirname "${1:?usage: web_script.sh BUILD_DIR/tarven}")"
failures=0
fail() { echo "web_script: FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
listener=
served=
cleanup() {
  [ -z "$listener" ] || kill "$listener" 2>/dev/null || true
  [ -z "$served" ] || kill -- "-$served" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A listener that holds a port of loopback, printing the port.
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
print(s.getsockname()[1], flush=True); time.sleep(600)' >"$work/taken" &
listener=$!
for _ in $(seq 100); do [ -s "$work/taken" ] && break; sleep 0.1; done
taken=$(cat "$work/taken")

# Each: the arguments, the port, what it must say on stderr.
refused=(
  "|$taken|cannot serve on 127.0.0.1, port $taken: Address already in use"
  "--bind 127.0.0.1|$taken|cannot serve on 127.0.0.1, port $taken: Address already in use"
  "--bind 192.0.2.7|8000|cannot serve on 192.0.2.7, port 8000: Cannot assign requested address"
  "--bind nowhere|8000|cannot serve on nowhere, port 8000: it is no IPv4 or IPv6 address"
)
for case in "${refused[@]}"; do
  IFS='|' read -r args port said <<<"$case"
  # shellcheck disable=SC2086 # the arguments are words
  if PORT="$port" ./web.sh $args >"$work/out" 2>"$work/err"; then
    fail "./web.sh $args (port $port) served"
    continue
  fi
  grep -qF "web.sh: $said" "$work/err" || fail "./web.sh $args (port $port) said: $(cat "$work/err")"
  if grep -q "Tarven is at" "$work/out" || grep -q "Building" "$work/err"; then
    fail "./web.sh $args (port $port) announced or built before it failed: $(cat "$work/out" "$work/err")"
  fi
done
echo "web_script: a taken port or a foreign address fails at once, before building"

free=$(python3 -c 'import socket; s = socket.socket(); s.bind(("", 0)); print(s.getsockname()[1])')
PORT="$free" TARVEN_RELAY_BUILD_DIR="$relay_build" setsid ./web.sh --public >"$work/out" 2>"$work/err" &
served=$!
link=
for _ in $(seq 1800); do
  link=$(sed -n 's|^Tarven is at \(http://[^ ]*/\) .*|\1|p' "$work/out")
  [ -n "$link" ] && break
  kill -0 "$served" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$link" ]; then
  fail "./web.sh --public told no link: $(cat "$work/out" "$work/err")"
else
  case "$link" in http://127.*) fail "./web.sh --public's link is this machine's only: $link" ;; esac
  for url in "$link" "http://127.0.0.1:$free/?room=ABCDEFG"; do
    python3 -c '
import sys, urllib.request
with urllib.request.urlopen(sys.argv[1], timeout=10) as page:
    sys.exit(0 if page.status == 200 and b"tarven-page.js" in page.read() else 1)' "$url" ||
      fail "$url does not answer with the page"
  done
  echo "web_script: --public serves $link"
fi
kill -INT -- "-$served"
status=0
wait "$served" || status=$?
served=
[ "$status" -eq 0 ] || fail "./web.sh ended with status $status after Ctrl+C: $(cat "$work/err")"
[ "$failures" -eq 0 ] || exit 1
echo "web_script: Ctrl+C stops it; all checks passed"
