#!/usr/bin/env bash
# The built program on a fixture world under Xvfb: its window title, a
# screenshot, a close through the menu, exit code 0.
set -euo pipefail
prog=${1:?}; world=${2:?}; out=${3:?}
export ZESIM_FILE=$world
export PARVEX_TRANSLATION_DIR=$(dirname "$prog")/translations
# Under the sanitizers: the X keyboard library reads its own counted
# strings with strndup, which strict string checks take for overflows.
[[ -n ${ASAN_OPTIONS:-} ]] && export ASAN_OPTIONS=$ASAN_OPTIONS:strict_string_checks=0
# The window needs no OpenGL; without it no graphics driver is loaded (and
# none leaks under the sanitizers once it is unloaded).
export QT_XCB_GL_INTEGRATION=none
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
