#!/usr/bin/env bash
# Start-up to the login screen: from the process start to the login screen
# drawn (the splash skipped by a click the moment it shows), on a first start
# that writes the demonstration data and on a later start that reads it back.
# Target: median under 1,500 ms for both.
#
# Usage: bench/login_startup_bench.sh [build-dir]   (default: build)
# Env:   RUNS (default 5)
# Needs the program built with WebDriver automation; it is built into
# <build-dir>-desktop-test as the desktop tests do.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
case "$BUILD" in /*) ;; *) BUILD="$(pwd)/$BUILD" ;; esac
BUILD="${BUILD%/}"
TEST_BUILD="${BUILD}-desktop-test"
RUNS="${RUNS:-5}"

if [ -z "${ZELVORA_LOGIN_BENCH_BUS:-}" ]; then
  cmake -S "$ROOT" -B "$TEST_BUILD" -DZELVORA_AUTOMATION=ON -DZELVORA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$TEST_BUILD" -j "$(nproc)" --target zelvora >/dev/null
  # One private session bus for all runs, so the program finds no other instance.
  exec dbus-run-session -- env ZELVORA_LOGIN_BENCH_BUS=1 bash "$0" "$BUILD" 2> >(grep -v '^dbus-daemon' >&2)
fi

WORK="$(mktemp -d /tmp/zelvora-login-bench.XXXXXX)"
XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  DISPLAY_NUMBER=""
  for n in $(seq 191 240); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then DISPLAY_NUMBER=$n; break; fi
  done
  [ -n "$DISPLAY_NUMBER" ] || { echo "login_startup_bench: no free X display number" >&2; exit 1; }
  Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${DISPLAY_NUMBER}" ] && break; sleep 0.1; done
  export DISPLAY=":$DISPLAY_NUMBER"
fi
mkdir -p "$WORK/home" "$WORK/config" "$WORK/cache" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11

node "$ROOT/bench/login_startup_bench.mjs" --binary "$TEST_BUILD/zelvora" --runs "$RUNS" --target-ms 1500
