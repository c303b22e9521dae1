#!/usr/bin/env bash
# Start-up time of the desktop program: from starting the process to the
# page's first answer from the bridge, on an empty database (a fresh data
# folder each run). Target: median under 500 ms.
#
# Usage: bench/startup_bench.sh [build-dir]   (default: build)
# Env:   RUNS (default 5)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$ROOT/tests/desktop/session.sh"

BUILD="$(bench_build_dir "${1:-}")"
PROGRAM="$BUILD/zelvora"
RUNS="${RUNS:-5}"
TARGET_MS=500

[ -x "$PROGRAM" ] || bench_fail "the program was not found at $PROGRAM (make build first)."

# One private session bus for all runs, so the program finds no other instance.
desktop_rerun_on_private_bus "$0" "$BUILD"

desktop_workdir zelvora-startup
APP_PID=""
stop_program() {
  if [ -n "$APP_PID" ]; then kill "$APP_PID" 2>/dev/null || true; wait "$APP_PID" 2>/dev/null || true; fi
  APP_PID=""
}
trap 'stop_program; desktop_cleanup' EXIT
desktop_display_unless_set 141 190 "$WORK/xvfb.log"
desktop_private_folders "$WORK"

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
  stop_program
  if [ ! -s "$probe" ]; then
    echo "$BENCH: run $run got no answer from the bridge within 15 s" >&2
    cat "$dir/stderr" >&2
    exit 1
  fi
  end_us=$(head -n1 "$probe")
  results+=($(( (end_us - start_us) / 1000 )))
done

median=$(printf '%s\n' "${results[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "startup to first bridge answer: median ${median} ms (runs: ${results[*]} ms), target < ${TARGET_MS} ms"
[ "$median" -lt "$TARGET_MS" ]
