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

# With the library: the window comes up and the process stays alive until stopped.
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software timeout 4 "$host" >/dev/null 2>&1
rc=$?
[ "$rc" -eq 124 ] || fail "the host did not keep running with the library (exit $rc)"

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
