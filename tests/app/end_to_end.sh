#!/usr/bin/env bash
# The built program on a fixture world under Xvfb: its window title, a
# screenshot, a close through the menu, exit code 0.
set -euo pipefail
prog=${1:?}; world=${2:?}; out=${3:?}
export ZESIM_FILE=$world
export PARVEX_TRANSLATION_DIR=$(dirname "$prog")/translations
shot=$out/end_to_end.png
rm -f "$shot"
rc=0
log=$("$(dirname "$0")/../../scripts/xvfb-parvex.sh" "$prog" "$shot") || rc=$?
echo "$log"
[[ $rc -eq 0 ]] || { echo "the program ended with exit code $rc"; exit 1; }
grep -qx 'title: Parvex' <<<"$log" || { echo "wrong window title"; exit 1; }
[[ -s $shot ]] || { echo "no screenshot"; exit 1; }
size=$(identify -format '%wx%h' "$shot")
[[ $size == 465x290 ]] || { echo "screenshot is $size"; exit 1; }
echo "end-to-end run passed"
