#!/usr/bin/env bash
# Starts Parvex from BUILD_DIR on the demo world. Without a display it runs
# the program under Xvfb, saves a screenshot of its window and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: start-parvex.sh BUILD_DIR}
build=$(cd "$build" && pwd)
prog=$build/app/Parvex
qm_dir=$build/app/translations
[[ -x $prog ]] || { echo "no program at $prog" >&2; exit 1; }

export ZESIM_FILE=$PWD/data/demo.ini

# The program reads its translations from /usr/share/selvane; without the
# right to install them there it is pointed at the build's own.
if [[ $(id -u) -eq 0 ]]; then
  install -d /usr/share/selvane
  install -m 644 "$qm_dir"/*.qm /usr/share/selvane/
else
  export PARVEX_TRANSLATION_DIR=$qm_dir
fi

if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$prog"
fi

shot=$build/parvex-screenshot.png
echo "No display: Parvex runs on a virtual screen."
rc=0
./scripts/xvfb-parvex.sh "$prog" "$shot" || rc=$?
if [[ -s $shot ]]; then
  echo "The window as Parvex showed it is saved in $shot"
fi
exit "$rc"
