#!/usr/bin/env bash
# The host loads the application library at run time: it must not link it, must start
# with it, and must fail cleanly without it.
set -u
export XDG_RUNTIME_DIR=$(mktemp -d)
chmod 700 "$XDG_RUNTIME_DIR"
host="$1"
dir=$(dirname "$host")
fail() { echo "FAIL: $*"; exit 1; }

if ldd "$host" | grep -q 'libApp\.so'; then fail "the host links libApp.so"; fi

# With the library: the window shows its first frame, and the process stays alive
# until stopped.
log=$(mktemp)
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QT_LOGGING_RULES="pelarvinde.startup.info=true" \
  "$host" >/dev/null 2>"$log" &
pid=$!
shown=0
for _ in $(seq 1 300); do
  if grep -q 'window shown' "$log"; then shown=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ "$shown" -ne 1 ]; then
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  fail "the window never showed a frame: $(tr '\n' ' ' <"$log")"
fi
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the host quit after showing its window"
kill "$pid"; wait "$pid" 2>/dev/null
rm -f "$log"

# Without it: one line on stderr and a non-zero exit.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp" "$XDG_RUNTIME_DIR"' EXIT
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
echo "host checks passed"
