#!/usr/bin/env bash
# Times Parvex from its start to its shown window (whole process, offscreen,
# on the demo world) against a bare toolkit window shown the same way, the two
# in turn, and prints the medians and the ratio of the medians.
# Usage: bench/app-startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
runs=${2:-11}
export QT_QPA_PLATFORM=offscreen
export ZESIM_FILE=$PWD/data/demo.ini
export PARVEX_TRANSLATION_DIR=$build/app/translations

wall_ms() { # command... -> milliseconds of one whole run
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

program=() bare=()
wall_ms scripts/ipcns "$build/bench/bench_app_shown" >/dev/null   # warm-up
wall_ms scripts/ipcns "$build/bench/bench_app_bare_window" >/dev/null
for ((i = 0; i < runs; i++)); do
  program+=("$(wall_ms scripts/ipcns "$build/bench/bench_app_shown")")
  bare+=("$(wall_ms scripts/ipcns "$build/bench/bench_app_bare_window")")
done
p=$(printf '%s\n' "${program[@]}" | median)
b=$(printf '%s\n' "${bare[@]}" | median)
echo "Parvex to its shown window: median ${p} ms over $runs runs"
echo "bare window:                median ${b} ms over $runs runs"
awk -v p="$p" -v b="$b" 'BEGIN { if (b > 0) printf "ratio Parvex/bare: %.2f\n", p / b }'
