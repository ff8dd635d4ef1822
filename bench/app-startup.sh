#!/usr/bin/env bash
# Times Parvex from its start to its shown window (whole process, offscreen,
# on the demo world) against a bare toolkit window shown the same way.
# Usage: bench/app-startup.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
export QT_QPA_PLATFORM=offscreen
export ZESIM_FILE=$PWD/data/demo.ini
export PARVEX_TRANSLATION_DIR=$build/app/translations
farm-bench -n 10 --vs "scripts/ipcns $build/bench/bench_app_bare_window" \
  -- scripts/ipcns "$build/bench/bench_app_shown"
