#!/usr/bin/env bash
# Start-up time of the desktop program: from starting the process to the
# page's first answer from the bridge, on an empty database (a fresh data
# folder each run). Target: median under 500 ms.
#
# Usage: bench/startup_bench.sh [build-dir]   (default: build)
# Env:   RUNS (default 5)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
case "$BUILD" in /*) ;; *) BUILD="$(pwd)/$BUILD" ;; esac
PROGRAM="$BUILD/zelvora"
RUNS="${RUNS:-5}"
TARGET_MS=500

if [ ! -x "$PROGRAM" ]; then
  echo "startup_bench: the program was not found at $PROGRAM (make build first)." >&2
  exit 1
fi

# One private session bus for all runs, so the program finds no other instance.
if [ -z "${ZELVORA_STARTUP_BENCH_BUS:-}" ]; then
  exec dbus-run-session -- env ZELVORA_STARTUP_BENCH_BUS=1 bash "$0" "$BUILD" 2> >(grep -v '^dbus-daemon' >&2)
fi

WORK="$(mktemp -d /tmp/zelvora-startup.XXXXXX)"
XVFB_PID=""
APP_PID=""
cleanup() {
  if [ -n "$APP_PID" ]; then kill "$APP_PID" 2>/dev/null || true; wait "$APP_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 141 190); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then DISPLAY_NUMBER=$n; break; fi
  done
  Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${DISPLAY_NUMBER}" ] && break; sleep 0.1; done
  export DISPLAY=":$DISPLAY_NUMBER"
fi
export NO_AT_BRIDGE=1
mkdir -p "$WORK/runtime" && chmod 700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"

results=()
for run in $(seq 1 "$RUNS"); do
  dir="$WORK/run$run"
  mkdir -p "$dir/data" "$dir/config" "$dir/cache"
  probe="$dir/first-answer"
  start_us=$(date +%s%6N)
  XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" \
    ZELVORA_STARTUP_PROBE="$probe" "$PROGRAM" >/dev/null 2>"$dir/stderr" &
  APP_PID=$!
  for _ in $(seq 1 300); do [ -s "$probe" ] && break; sleep 0.05; done
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
  if [ ! -s "$probe" ]; then
    echo "startup_bench: run $run got no answer from the bridge within 15 s" >&2
    cat "$dir/stderr" >&2
    exit 1
  fi
  end_us=$(head -n1 "$probe")
  results+=($(( (end_us - start_us) / 1000 )))
done

median=$(printf '%s\n' "${results[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "startup to first bridge answer: median ${median} ms (runs: ${results[*]} ms), target < ${TARGET_MS} ms"
[ "$median" -lt "$TARGET_MS" ]
