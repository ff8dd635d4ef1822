#!/usr/bin/env bash
# Runs PROGRAM on a virtual X screen: waits for its window, prints the
# window's title, saves a screenshot to SCREENSHOT, then closes the window
# through its File menu (Exit) as a user would. Ends with the program's
# exit code.
set -euo pipefail
prog=${1:?usage: xvfb-parvex.sh PROGRAM SCREENSHOT}
shot=${2:?usage: xvfb-parvex.sh PROGRAM SCREENSHOT}

display=
for n in $(seq 99 199); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=:$n; break; fi
done
[[ -n $display ]] || { echo "no free X display number" >&2; exit 1; }

Xvfb "$display" -screen 0 640x400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
child=
cleanup() {
  if [[ -n $child ]]; then kill "$child" 2>/dev/null || true; fi
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
unset QT_QPA_PLATFORM
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done

"$prog" &
child=$!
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
sleep 0.5
import -window "$win" "$shot"
echo "screenshot: $shot"

# File menu, then its last item (Exit).
xdotool mousemove --window "$win" 14 10 click 1
sleep 0.3
xdotool key Up Return
rc=0
for _ in $(seq 100); do
  kill -0 "$child" 2>/dev/null || break
  sleep 0.1
done
wait "$child" || rc=$?
child=
exit "$rc"
