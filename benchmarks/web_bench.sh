#!/usr/bin/env bash
# What a player downloads, the time to the first frame and the CPU while the shop idles
# (the page's main thread, and all of chromium), for the web build in headless chromium
# with WebGL and without, beside the desktop program's idle CPU measured in the same run.
#
# usage: benchmarks/web_bench.sh SITE_DIR [DESKTOP_TARVEN] [IDLE_SECONDS]
# e.g.   ./web.sh build && benchmarks/web_bench.sh build/web build/bench/tarven
set -euo pipefail
site="${1:?usage: web_bench.sh SITE_DIR [DESKTOP_TARVEN] [IDLE_SECONDS]}"
desktop="${2:-}"
span="${3:-10}"
here="$(cd "$(dirname "$0")" && pwd)"

echo "download (raw / gzip -9):"
total=0 total_gz=0
for file in "$site"/*; do
  raw=$(stat -c %s "$file") gz=$(gzip -9c "$file" | wc -c)
  total=$((total + raw)) total_gz=$((total_gz + gz))
  printf '  %-16s %8d / %8d bytes\n' "$(basename "$file")" "$raw" "$gz"
done
printf '  %-16s %8d / %8d bytes\n' "all" "$total" "$total_gz"

(cd "$here/../tests/web" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
node "$here/web_bench.mjs" "$site" 11 "$span"
if [ -n "$desktop" ]; then
  "$here/idle_cpu.sh" "$desktop" "$span" | head -n 1 | sed 's/^/desktop program, /'
fi
