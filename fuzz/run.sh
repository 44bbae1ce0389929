#!/usr/bin/env bash
# Builds the key-stream, recording-reader, network-message, room-message and relay-rooms
# fuzzers with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in build/fuzz
# and runs each for a bounded time on its seeds (the seed games; the kept games'
# recordings; the messages and scripts of events in fuzz/) and the kept crash inputs. Fails
# on any crash, sanitizer report, broken invariant or hang.
#   FUZZ_SECONDS  how long to fuzz the key stream (default 60)
#   FUZZ_RECORDING_SECONDS  how long to fuzz the recording reader (default 30)
#   FUZZ_NETWORK_SECONDS    how long to fuzz the network's message reader (default 15)
#   FUZZ_ROOM_SECONDS       how long to fuzz the relay's message reader (default 15)
#   FUZZ_ROOMS_SECONDS      how long to fuzz the relay's rooms with scripts of events (default 30)
#   FUZZ_HTTP_SECONDS       how long to fuzz the relay's HTTP reader and web files (default 10)
#   FUZZ_CLIENT_SECONDS     how long to fuzz a machine's link with a hostile relay's messages (default 10)
#   FUZZ_JOBS     processes for each fuzzer, the fuzzers one after another (default 1)
#   FUZZ_PARALLEL fuzzers run side by side (default: the cores; 1 with FUZZ_JOBS)
#   FUZZ_KEEP_CORPUS=1  go on from the working corpus of earlier runs instead of starting
#                 afresh from the seeds (a grown corpus takes long to load)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-1}"
build=build/fuzz

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; skipping the fuzzing run"
  exit 0
fi
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  echo "fuzz: clang++ has no libFuzzer runtime (libclang-rt-dev); skipping the fuzzing run"
  exit 0
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVEN_BUILD_FUZZER=ON -DTARVEN_BUILD_GAME=OFF -DTARVEN_BUILD_TESTS=OFF -DTARVEN_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target tarven_fuzz_keys tarven_fuzz_recordings \
  tarven_fuzz_net_messages tarven_fuzz_room_messages tarven_fuzz_rooms tarven_fuzz_http tarven_fuzz_client_rooms

# New inputs go to each fuzzer's working corpus in the build directory; the seeds and the
# kept crash inputs are only read. The fuzzers run in the build directory, where -jobs
# leaves their logs.
root="$PWD"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
mkdir -p artifacts

# fuzz_one NAME SECONDS INPUT...: runs ./fuzz/tarven_fuzz_NAME on its working corpus and the inputs.
fuzz_one() {
  local name="$1" time="$2" status=0
  shift 2
  [ "${FUZZ_KEEP_CORPUS:-0}" = 1 ] || rm -rf "corpus-$name"
  mkdir -p "corpus-$name"
  local options=(-max_total_time="$time" -timeout=30 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1
    -artifact_prefix=artifacts/)
  [ "$jobs" -gt 1 ] && options+=(-jobs="$jobs" -workers="$jobs")
  echo "fuzz: $name, $time s with $jobs process(es)"
  rm -f fuzz-*.log
  "./fuzz/tarven_fuzz_$name" "${options[@]}" "corpus-$name" "$@" || status=$?
  if [ "$jobs" -gt 1 ]; then
    # With -jobs the parent's status does not always tell; the workers' logs do.
    if grep -lE "ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error|invariant broken" fuzz-*.log 2>/dev/null; then
      status=1
    fi
    tail -n 12 fuzz-0.log || true
  fi
  return "$status"
}

key_inputs=("$root/fuzz/corpus")
[ -d "$root/fuzz/regressions" ] && key_inputs+=("$root/fuzz/regressions")
recording_inputs=("$root/tests/replays")
[ -d "$root/fuzz/recording-regressions" ] && recording_inputs+=("$root/fuzz/recording-regressions")
status=0
# The fuzzers run side by side, as many at once as there are cores, each with its own log
# told as it ends: the same fuzzing in a fraction of the time. With FUZZ_JOBS each takes
# that many processes, one fuzzer after another.
parallel="${FUZZ_PARALLEL:-$(nproc)}"
[ "$jobs" -gt 1 ] && parallel=1
declare -A running=()
finish() {  # waits for the next fuzzer to end, and tells its log
  local pid code=0
  wait -n -p pid || code=$?
  local name="${running[$pid]}"
  unset "running[$pid]"
  if [ "$code" -ne 0 ]; then
    cat "run-$name.log"
    status=1
  else
    head -n 1 "run-$name.log"
    grep -E "^(Done|#[0-9]+ +DONE)" "run-$name.log" | tail -n 1 || true
  fi
}
start() {  # NAME SECONDS INPUT...: once a core is free
  while [ "${#running[@]}" -ge "$parallel" ]; do finish; done
  fuzz_one "$@" >"run-$1.log" 2>&1 &
  running[$!]="$1"
}
start keys "$seconds" "${key_inputs[@]}"
start recordings "${FUZZ_RECORDING_SECONDS:-30}" "${recording_inputs[@]}"
start net_messages "${FUZZ_NETWORK_SECONDS:-15}" "$root/fuzz/net-corpus"
start room_messages "${FUZZ_ROOM_SECONDS:-15}" "$root/fuzz/room-corpus"
start rooms "${FUZZ_ROOMS_SECONDS:-30}" "$root/fuzz/rooms-corpus"
start http "${FUZZ_HTTP_SECONDS:-10}" "$root/fuzz/http-corpus"
start client_rooms "${FUZZ_CLIENT_SECONDS:-10}" "$root/fuzz/client-corpus"
while [ "${#running[@]}" -gt 0 ]; do finish; done
[ "$status" -eq 0 ] && echo "fuzz: no crash" || echo "fuzz: FAILED (inputs in $build/artifacts)"
exit "$status"
