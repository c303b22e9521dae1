#!/usr/bin/env bash
# Start-up time of the desktop program: from starting the process to the
# page's first answer from the bridge, on an empty database (a fresh data
# folder each run), measured beside the program as it was at the reference
# commit (before the screens landed), runs taken in turn so both see the same
# machine. Targets: no slower than the reference (ratio within 1.15 for the
# noise of a shared machine) and a median under 350 ms on a quiet machine.
#
# Usage: bench/startup_bench.sh [build-dir]   (default: build)
# Env:   RUNS (default 7); REFERENCE (commit, default 49ac05c); REFERENCE=none
#        measures this build alone.
# The reference is built once, from the repository's own history, into
# <build-dir>/startup-reference-<commit>.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$ROOT/tests/desktop/session.sh"

BUILD="$(bench_build_dir "${1:-}")"
PROGRAM="$BUILD/zelvora"
RUNS="${RUNS:-7}"
REFERENCE="${REFERENCE:-49ac05c}"
TARGET_MS=350
MAX_RATIO=1.15

[ -x "$PROGRAM" ] || bench_fail "the program was not found at $PROGRAM (make build first)."

# One private session bus for all runs, so the program finds no other instance.
desktop_rerun_on_private_bus "$0" "$BUILD"

REFERENCE_PROGRAM=""
if [ "$REFERENCE" != none ]; then
  ref="$BUILD/startup-reference-$REFERENCE"
  REFERENCE_PROGRAM="$ref/build/zelvora"
  if [ ! -x "$REFERENCE_PROGRAM" ]; then
    echo "building the reference program at $REFERENCE (once)..."
    rm -rf "$ref" && mkdir -p "$ref/src"
    git -C "$ROOT" archive "$REFERENCE" | tar -x -C "$ref/src"
    # Its own packages, as its lock file names them.
    (cd "$ref/src/web" && npm ci --no-audit --no-fund --prefer-offline && npm run build) >"$ref/build.log" 2>&1 ||
      bench_fail "the reference page did not build (see $ref/build.log)"
    { cmake -S "$ref/src" -B "$ref/build" -DZELVORA_BUILD_TESTS=OFF && cmake --build "$ref/build" -j "$(nproc)" --target zelvora; } \
      >>"$ref/build.log" 2>&1 || bench_fail "the reference program did not build (see $ref/build.log)"
  fi
fi

desktop_workdir zelvora-startup
APP_PID=""
stop_program() {
  if [ -n "$APP_PID" ]; then kill "$APP_PID" 2>/dev/null || true; wait "$APP_PID" 2>/dev/null || true; fi
  APP_PID=""
}
trap 'stop_program; desktop_cleanup' EXIT
desktop_display_unless_set 141 190 "$WORK/xvfb.log"
desktop_private_folders "$WORK"

# Prints the ms from starting `program` to its first bridge answer, in a fresh folder.
first_answer_ms() {  # program label run
  local dir="$WORK/$2-$3"
  mkdir -p "$dir/data" "$dir/config" "$dir/cache"
  local probe="$dir/first-answer"
  local start_us
  start_us=$(date +%s%6N)
  XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" \
    ZELVORA_STARTUP_PROBE="$probe" "$1" >/dev/null 2>"$dir/stderr" &
  APP_PID=$!
  for _ in $(seq 1 300); do [ -s "$probe" ] && break; sleep 0.05; done
  stop_program
  if [ ! -s "$probe" ]; then
    echo "$BENCH: $2 run $3 got no answer from the bridge within 15 s" >&2
    cat "$dir/stderr" >&2
    exit 1
  fi
  echo $(( ($(head -n1 "$probe") - start_us) / 1000 ))
  rm -rf "$dir" 2>/dev/null || true  # its web processes may still be ending
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

results=()
references=()
for run in $(seq 1 "$RUNS"); do
  if [ -n "$REFERENCE_PROGRAM" ]; then references+=("$(first_answer_ms "$REFERENCE_PROGRAM" reference "$run")"); fi
  results+=("$(first_answer_ms "$PROGRAM" this "$run")")
done

this=$(median "${results[@]}")
echo "startup to first bridge answer: median ${this} ms (runs: ${results[*]} ms), target < ${TARGET_MS} ms on a quiet machine"
status=0
[ "$this" -lt "$TARGET_MS" ] || status=1
if [ -n "$REFERENCE_PROGRAM" ]; then
  ref=$(median "${references[@]}")
  ratio=$(awk -v a="$this" -v b="$ref" 'BEGIN { printf "%.2f", a / b }')
  echo "the same at $REFERENCE: median ${ref} ms (runs: ${references[*]} ms)"
  echo "ratio to $REFERENCE: ${ratio} (target: no slower, within ${MAX_RATIO} for noise)"
  awk -v r="$ratio" -v t="$MAX_RATIO" 'BEGIN { exit !(r > t) }' && status=1
fi
exit "$status"
