#!/usr/bin/env bash
# The real host with the real library, on an X server of its own, in three parts that CTest
# runs side by side (the third argument):
#   links    its window appears and a second start hands its link over and ends with 0;
#   closing  closing the window ends the program with 0;
#   library  without the library, or with a broken one, it fails cleanly.
# The host must not link the library.
set -u
host="$1"
finder="$2"
part="${3:-}"
case "$part" in
  links|closing|library) ;;
  *) echo "usage: check_host.sh HOST FINDER links|closing|library"; exit 2 ;;
esac
if [ -z "${PELARVINDE_CHECK_ON_XVFB:-}" ] && [ "$part" != library ]; then
  PELARVINDE_CHECK_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
fail() { echo "FAIL: $*"; [ -n "${first:-}" ] && kill "$first" 2>/dev/null; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/home"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS

if ldd "$host" | grep -q 'libApp\.so'; then fail "the host links libApp.so"; fi

if [ "$part" != library ]; then
  # The hand-over of links draws nothing worth checking: it is drawn by Qt Quick's own
  # renderer, which spares it the shader compiles of the software OpenGL the suite runs on.
  # The closing part keeps the OpenGL renderer and its render thread.
  if [ "$part" = links ]; then export QT_QUICK_BACKEND=software; fi
  "$host" >"$work/first.log" 2>&1 &
  first=$!
  "$finder" wait Pelarvinde 30 || fail "no window appeared; the host said: $(cat "$work/first.log")"
fi

if [ "$part" = links ]; then
  timeout 45 "$host" 'pelarvinde://auth/magic?token=abc' >"$work/second.log" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] || fail "the second start exited $rc: $(cat "$work/second.log")"
  kill -0 "$first" 2>/dev/null || fail "the first host ended when the second started"
  [ "$("$finder" count Pelarvinde)" -eq 1 ] || fail "expected one window after the second start"
  kill "$first"
  wait "$first"
  first=
  echo "host link checks passed"
  exit 0
fi

if [ "$part" = closing ]; then
  "$finder" close Pelarvinde || fail "could not ask the window to close"
  # Asked again every half second: a request that comes while the window is still settling
  # after it appeared can go unanswered, as a desktop's close button then would.
  for i in $(seq 1 300); do
    kill -0 "$first" 2>/dev/null || break
    [ $((i % 5)) -eq 0 ] && "$finder" close Pelarvinde
    sleep 0.1
  done
  kill -0 "$first" 2>/dev/null && fail "the host kept running after its window closed"
  wait "$first"
  rc=$?
  first=
  [ "$rc" -eq 0 ] || fail "closing the window ended the host with $rc: $(cat "$work/first.log")"
  echo "host closing checks passed"
  exit 0
fi

# Without the library: one line on stderr and a non-zero exit.
tmp="$work/bare"
mkdir "$tmp"
cp "$host" "$tmp/"
err=$(QT_QPA_PLATFORM=offscreen "$tmp/$(basename "$host")" 2>&1 >/dev/null)
rc=$?
[ "$rc" -ne 0 ] || fail "the host exited 0 without the library"
[ "$(printf '%s\n' "$err" | grep -c .)" -eq 1 ] || fail "expected one line on stderr, got: $err"
printf '%s\n' "$err" | grep -q 'cannot load the application library' || fail "unexpected message: $err"

# A broken library (no entry point) fails the same way.
printf 'not a library' > "$tmp/libApp.so"
err=$(QT_QPA_PLATFORM=offscreen "$tmp/$(basename "$host")" 2>&1 >/dev/null)
rc=$?
[ "$rc" -ne 0 ] || fail "the host exited 0 with a broken library"
[ "$(printf '%s\n' "$err" | grep -c .)" -eq 1 ] || fail "expected one line on stderr, got: $err"
echo "host library checks passed"
