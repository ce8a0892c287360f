#!/bin/sh
# Runs a test program on an X server of its own (Xvfb, drawn with Mesa's OpenGL): tests run
# side by side, and on one server each window that shows takes the keyboard from the others'.
# Usage: own-display.sh PROGRAM [ARGUMENT ...]
set -u
ready=$(mktemp)
server=
child=
finish() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -f "$ready"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# PELARVINDE_DISPLAY_SIZE (WxH, in pixels) gives a larger screen, for a window drawn at a
# scale above 1 that would not fit on the usual one.
size=${PELARVINDE_DISPLAY_SIZE:-1600x1000}
# The server writes its display number once it takes connections.
# Its output goes nowhere: a server slow to die must not hold the runner's pipe open.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
server=$!
tries=0
while [ ! -s "$ready" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 1000 ]; then
    echo "own-display.sh: Xvfb did not start" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.01
done
DISPLAY=:$(head -n 1 "$ready")
export DISPLAY
"$@" &
child=$!
wait "$child"
status=$?
child=
exit "$status"
