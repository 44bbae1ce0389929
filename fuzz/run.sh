#!/usr/bin/env bash
# Builds the key-stream fuzzer with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer) in build/fuzz and runs it for a bounded time on the seed corpus and the kept
# crash inputs. Fails on any crash, sanitizer report, broken invariant or hang.
#   FUZZ_SECONDS  how long to fuzz (default 60)
#   FUZZ_JOBS     parallel fuzzing processes (default 1)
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
cmake --build "$build" -j "$(nproc)" --target tarven_fuzz_keys

# New inputs go to the working corpus in the build directory; the seeds and the kept
# crash inputs are only read. The fuzzer runs in the build directory, where -jobs leaves
# its logs.
root="$PWD"
[ "${FUZZ_KEEP_CORPUS:-0}" = 1 ] || rm -rf "$build/corpus"
mkdir -p "$build/corpus" "$build/artifacts"
inputs=("$root/fuzz/corpus")
[ -d fuzz/regressions ] && inputs+=("$root/fuzz/regressions")
options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1
  -artifact_prefix=artifacts/)
if [ "$jobs" -gt 1 ]; then
  options+=(-jobs="$jobs" -workers="$jobs")
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
echo "fuzz: $seconds s with $jobs process(es)"
cd "$build"
rm -f fuzz-*.log
status=0
./fuzz/tarven_fuzz_keys "${options[@]}" corpus "${inputs[@]}" || status=$?
if [ "$jobs" -gt 1 ]; then
  # With -jobs the parent's status does not always tell; the workers' logs do.
  if grep -lE "ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error|invariant broken" fuzz-*.log 2>/dev/null; then
    status=1
  fi
  tail -n 12 fuzz-0.log || true
fi
[ "$status" -eq 0 ] && echo "fuzz: no crash" || echo "fuzz: FAILED (inputs in $build/artifacts)"
exit "$status"
