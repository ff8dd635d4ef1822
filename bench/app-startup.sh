#!/usr/bin/env bash
# Times Parvex from its start to the first paint of its window (offscreen, on
# the demo world) against a bare toolkit window timed the same way, the two
# in turn, and prints both medians and the ratio of the medians. The main
# window's form alone (its style, widgets and texts, nothing read) runs in
# the same rounds and is printed beside them.
# Each program reports its own time: the launching shell reads the clock
# right before it execs the program, which prints the time at its first
# paint. The IPC namespace wrapper and the shell start outside that span.
# Usage: bench/app-startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
runs=${2:-21}
export QT_QPA_PLATFORM=offscreen
export ZESIM_FILE=$PWD/data/demo.ini
export PARVEX_TRANSLATION_DIR=$build/app/translations
export LC_ALL=C # a decimal point in EPOCHREALTIME

first_paint_ms() { # program -> milliseconds from exec to its first paint
  scripts/ipcns bash -c 'PARVEX_BENCH_T0=$EPOCHREALTIME exec "$0"' "$1" |
    sed -n 's/^first paint after \([0-9.]*\) ms$/\1/p'
}
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

program=() bare=() form=()
for exe in bench_app_shown bench_app_bare_window bench_app_form; do # warm-up
  first_paint_ms "$build/bench/$exe" >/dev/null
done
for ((i = 0; i < runs; i++)); do
  program+=("$(first_paint_ms "$build/bench/bench_app_shown")")
  bare+=("$(first_paint_ms "$build/bench/bench_app_bare_window")")
  form+=("$(first_paint_ms "$build/bench/bench_app_form")")
done
p=$(printf '%s\n' "${program[@]}" | median)
b=$(printf '%s\n' "${bare[@]}" | median)
f=$(printf '%s\n' "${form[@]}" | median)
echo "Parvex to its first paint: median ${p} ms over $runs runs"
echo "bare window:               median ${b} ms over $runs runs"
echo "the main window's form:    median ${f} ms over $runs runs"
awk -v p="$p" -v b="$b" -v f="$f" 'BEGIN { if (b > 0) printf "ratio Parvex/bare: %.2f (form alone/bare: %.2f)\n", p / b, f / b }'
