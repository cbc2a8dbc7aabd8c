#!/usr/bin/env bash
# Instructions per 256 KiB flash through each path of firmware_page_bench, counted by callgrind
# over every thread of the process. Each path runs with 2 and with 6 flashes; the difference over
# the 4 extra flashes leaves out start-up and the page's construction. Unlike CPU time on a
# shared machine, the count does not move with load, so it shows what the page and its threads
# add to the controller module's own flash. Needs valgrind.
# Usage: bench/firmware_page_instructions.sh [path to firmware_page_bench]
set -euo pipefail
bench=${1:-build/bench/firmware_page_bench}
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
[ -x "$bench" ] || { echo "no benchmark at $bench" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Instructions of one run of benchmark $1 with $2 flashes.
count() {
  valgrind --tool=callgrind --callgrind-out-file="$out/cg" "$bench" \
    --benchmark_filter="^$1/" --flashes="$2" >/dev/null 2>"$out/log" || { cat "$out/log" >&2; exit 1; }
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/log"
}

module=0
for path in Module Model Worker Page; do
  name="BM_FlashThroughThe${path}256KiB"
  few=$(count "$name" 2)
  many=$(count "$name" 6)
  per=$(( (many - few) / 4 ))
  [ "$path" = Module ] && module=$per
  awk -v n="$path" -v p="$per" -v m="$module" \
    'BEGIN { printf "%-7s %12d instructions per flash  %+6.2f %% against the module\n", n, p, (p - m) * 100.0 / m }'
done
