#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/, with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for a bounded time; a crash or
# a sanitizer report fails the run. ZE_FUZZ_SECONDS sets the time per target.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-fuzz
seconds=${ZE_FUZZ_SECONDS:-30}
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DPARVEX_FUZZ=ON -DPARVEX_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$san -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="$san -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target zefuzz_world zefuzz_struct zefuzz_profile vrnfuzz_scanner vrnfuzz_ini

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run() { # target, seed folders... (area and limit: test folder and seconds, when not the default)
  local t=$1; shift
  local corpus=$dir/corpus/$t secs=${limit:-$seconds}
  mkdir -p "$corpus"
  echo "fuzzing $t for ${secs}s"
  # The helpers take the cross-process lock: a private IPC namespace.
  ./scripts/ipcns "$dir/tests/${area:-clientapi}/$t" -max_total_time="$secs" -timeout=20 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$dir/$t-" "$corpus" "$@" 2>"$dir/$t.log" || { tail -60 "$dir/$t.log"; exit 1; }
  grep -E "^stat::number_of_executed_units" "$dir/$t.log" || true
}
seeds=$dir/seeds/world
mkdir -p "$seeds"
cp data/demo.ini "$seeds/demo.ini"
run zefuzz_world "$seeds"
run zefuzz_struct
seeds=$dir/seeds/profile
mkdir -p "$seeds"
printf '[General]\n; comment\n[Driver]\nSubSystem = ZeNet , kernel\nZELANG="TRUE"\nNoValue\n=skipped\n[Driver]\nk=v\n' >"$seeds/selvane.ini"
run zefuzz_profile "$seeds"
seeds=$dir/seeds/scanner
mkdir -p "$seeds"
printf '\003\000\001\000\002\000\000\007\021\000 write 0x1F {12345678-9abc-def0-0102-030405060708}' >"$seeds/option"
area=foundation limit=$((seconds < 20 ? seconds : 20)) run vrnfuzz_scanner "$seeds"
seeds=$dir/seeds/ini
mkdir -p "$seeds"
printf '[A]\r\nx=1\r\n[B]\r\ny = 2\r\n;note\r\n"a=b"\r\nk=v=w\r\n[A\\Sub]\r\n=e\r\n[]\r\nloose\r\n' >"$seeds/crlf.ini"
printf '\xff\xfe[\0T\0]\0\n\0k\0=\0v\0\n\0' >"$seeds/utf16le.ini"
printf '\xef\xbb\xbf[T]\nname=Gr\xc3\xbc\xc3\x9f\n' >"$seeds/bom.ini"
area=foundation limit=$((seconds < 20 ? seconds : 20)) run vrnfuzz_ini "$seeds"
