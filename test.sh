#!/usr/bin/env bash
# Installs what is missing, builds everything, runs the whole suite, then
# builds again with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the suite once more.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/check-format.sh
./scripts/check-boundary.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DZE_BUILD_I386=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

build build
(cd build && ctest --output-on-failure -j "$jobs")
# Every test program once more as a whole, shuffled and repeated: no case may
# depend on running in a process of its own.
./scripts/run-whole-programs.sh build

build build-asan -DPARVEX_SANITIZE=ON -DPARVEX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

# Fuzz targets (clang, libFuzzer), each for a bounded time.
./scripts/fuzz.sh

(cd build-asan && ctest --output-on-failure -j "$jobs")
