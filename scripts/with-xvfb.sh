#!/usr/bin/env bash
# Runs COMMAND... on a virtual X screen of its own (real fonts, the xcb
# platform) and ends with the command's exit code.
set -euo pipefail
[[ $# -gt 0 ]] || { echo "usage: with-xvfb.sh COMMAND..." >&2; exit 2; }

# Xvfb picks a free display itself and writes its number once it is ready.
# -noreset: without it the server resets whenever its last client leaves
# (the readiness probe, xdotool, import), and a client that connects just
# then is refused.
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 640x400x24 -nolisten tcp -noreset 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
for _ in $(seq 100); do
  [[ -s $tmp/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[[ -s $tmp/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$tmp/display")
export QT_QPA_PLATFORM=xcb
# Under the sanitizers: the X keyboard library reads its own counted
# strings with strndup, which strict string checks take for overflows.
if [[ -n ${ASAN_OPTIONS:-} ]]; then export ASAN_OPTIONS=$ASAN_OPTIONS:strict_string_checks=0; fi
# The window needs no OpenGL; without it no graphics driver is loaded (and
# none leaks under the sanitizers once it is unloaded).
export QT_XCB_GL_INTEGRATION=none
# The server may name its display before it takes connections.
for _ in $(seq 50); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
rc=0
"$@" || rc=$?
exit "$rc"
