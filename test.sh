#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit and game
# tests, the same again under AddressSanitizer and UndefinedBehaviorSanitizer, the real
# program in a real window under Xvfb, the web build in headless chromium, and a bounded
# fuzzing run when clang is there.
set -euo pipefail
cd "$(dirname "$0")"
jobs="$(nproc)"

scripts/ensure-packages.sh cmake make g++ libsdl2-dev console-setup-linux libgtest-dev \
  libbenchmark-dev xvfb xauth xdotool x11-apps imagemagick python3 clang libclang-rt-dev \
  emscripten node-acorn nodejs chromium libcli11-dev libtomlplusplus-dev libpng-dev libgif-dev libenet-dev libboost-dev libssl-dev zlib1g-dev \
  pkg-config dpkg-dev fonts-dejavu-core haproxy nginx openssl

# Each step says when it began, so that a slow one shows (a 2-core machine must finish in
# well under half an hour).
step() { printf '== %s (at %d:%02d)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# The web build's too, whichever test makes it first: one setting, one build.
export TARVEN_WERROR="$werror"

step "build"
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEN_WERROR="$werror" \
  -DTARVEN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build/test -j "$jobs"

step "tests"
ctest --test-dir build/test --output-on-failure -j "$jobs"

step "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTARVEN_WERROR="$werror" -DTARVEN_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# Every executable script there is a test; the others are libraries they source.
for script in tests/e2e/*.sh; do
  [ -x "$script" ] || continue
  step "$script"
  "$script" build/test/tarven
done

step "the web build in a real browser"
./web.sh build
command -v npm >/dev/null || { echo "the browser test needs npm (it comes with Node.js)" >&2; exit 1; }
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node tests/web/browser_test.mjs build/web
echo "== a replay scrubbed in a real browser, and a game shared by a link"
node tests/web/replay_test.mjs build/web
step "online play in a real browser, through the relay"
node tests/web/online_test.mjs build/web
step "the page against a hostile relay"
node tests/web/hostile_relay_test.mjs build/web
step "the page through nginx, over https:// and wss://"
node tests/web/proxy_test.mjs build/web
step "the page on a phone, a tablet and a pad"
node tests/web/devices_test.mjs build/web

if [ -x fuzz/run.sh ]; then
  step "fuzzing"
  fuzz/run.sh
fi
step "all tests passed"
