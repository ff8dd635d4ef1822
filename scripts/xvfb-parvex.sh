#!/usr/bin/env bash
# Runs PROGRAM on a virtual X screen: waits for its window, prints the
# window's title, its X class and its size hints, saves a screenshot to
# SCREENSHOT, then closes the window through its File menu (Exit) as a user
# would. Ends with the program's exit code.
set -euo pipefail
prog=${1:?usage: xvfb-parvex.sh PROGRAM SCREENSHOT}
shot=${2:?usage: xvfb-parvex.sh PROGRAM SCREENSHOT}
if [[ -z ${XVFB_PARVEX_SCREEN:-} ]]; then
  XVFB_PARVEX_SCREEN=1 exec "$(dirname "$0")/with-xvfb.sh" "$0" "$@"
fi

"$prog" &
child=$!
cleanup() {
  if [[ -n $child ]]; then kill "$child" 2>/dev/null || true; wait "$child" 2>/dev/null || true; fi
}
trap cleanup EXIT
win=
for _ in $(seq 150); do
  win=$(xdotool search --onlyvisible --name '^Parvex$' 2>/dev/null | head -n1 || true)
  [[ -n $win ]] && break
  kill -0 "$child" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $win ]]; then
  echo "the program showed no window" >&2
  exit 1
fi
echo "title: $(xdotool getwindowname "$win")"
# "class: INSTANCE, CLASS" from WM_CLASS, as docks and task bars read it.
echo "class: $(xprop -id "$win" WM_CLASS | sed -n 's/^WM_CLASS([A-Z]*) = //p')"
# "minimum size: W by H" and "maximum size: W by H", when the program sets them.
xprop -id "$win" WM_NORMAL_HINTS | sed -n 's/^[[:space:]]*program specified \(m[a-z]* size: .*\)$/\1/p'
sleep 0.5
import -window "$win" "$shot"
echo "screenshot: $shot"

# File menu, then its last item (Exit); again if a busy machine lost the keys.
rc=0
for _ in 1 2 3 4 5; do
  xdotool mousemove --window "$win" 14 10 click 1
  sleep 0.3
  xdotool key Up Return
  for _ in $(seq 20); do
    kill -0 "$child" 2>/dev/null || break 2
    sleep 0.1
  done
done
if kill -0 "$child" 2>/dev/null; then
  echo "the window did not close" >&2
  exit 1
fi
wait "$child" || rc=$?
child=
exit "$rc"
