#!/usr/bin/env bash
# The real program at a business's size: start-up, login, every tab and report,
# keystrokes, filters, pages, writes from the dialogs and the web process's
# memory, over a busy shop's database (bench/business.mjs) at 1x, 2x and 4x
# (1x = 10,000 customers, 50,000 obligations, 50,000 payments, 100,000 audit
# rows). Prints each figure beside its goal and the scales side by side; fails
# when a 1x figure misses its goal.
#
# Usage: bench/program_bench.sh [build-dir]   (default: build)
# Env:   SCALES (default "1 2 4"), ROUNDS (default 3)
#
# Each scale's database is made once per day (the data is dated from today) and
# kept in <build-dir>/bench-business; every run works on a copy of it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$ROOT/tests/desktop/session.sh"

desktop_rerun_on_private_bus "$0" "$@"

BUILD="$(bench_build_dir "${1:-}")"
SCALES="${SCALES:-1 2 4}"
ROUNDS="${ROUNDS:-3}"
bench_find_driver "$BUILD"
bench_need_sqlite3
desktop_build_automation "$BUILD" >/dev/null

desktop_workdir zelvora-program-bench
desktop_display_unless_set 341 390 "$WORK/xvfb.log"
mkdir -p "$WORK/home" "$WORK/config" "$WORK/cache" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"

KEPT="$BUILD/bench-business"
mkdir -p "$KEPT"
DAY="$(date -u +%Y-%m-%d)"

bench_web_dir
results=()
for scale in $SCALES; do
  data="$KEPT/$DAY-x$scale"
  if [ ! -s "$data/com.norvixlabs.zelvora/Data/zelvora.sqlite" ]; then
    rm -rf "$KEPT"/*-x"$scale"
    mkdir -p "$data"
    echo "making the ${scale}x database..."
    # The driver's own start creates the file with its schema, seed rows and the owner (PIN 2468).
    XDG_DATA_HOME="$data" ZELVORA_FIRST_OWNER_PIN=2468 "$IPC" --no-startup-backup </dev/null >/dev/null
    node ../bench/business.mjs "$scale" | sqlite3 "$data/com.norvixlabs.zelvora/Data/zelvora.sqlite"
    sqlite3 "$data/com.norvixlabs.zelvora/Data/zelvora.sqlite" 'PRAGMA wal_checkpoint(TRUNCATE);' >/dev/null
  fi
  run="$WORK/x$scale"
  rm -rf "$run"
  mkdir -p "$run"
  cp -r "$data" "$run/data"
  out="$WORK/figures-x$scale.json"
  if node ../bench/program_bench.mjs --binary "$DESKTOP_TEST_BUILD/zelvora" --work "$run" --data "$run/data" \
      --scale "$scale" --rounds "$ROUNDS" --out "$out"; then
    results+=("$out")
  else
    echo "the ${scale}x run did not finish (see above)" >&2
  fi
  # The program may still be writing its backup on the way out.
  for _ in 1 2 3 4 5 6 7 8 9 10; do rm -rf "$run" 2>/dev/null && break; sleep 1; done
done

[ "${#results[@]}" -gt 0 ] || bench_fail "no run finished"
node ../bench/program_report.mjs "${results[@]}"
