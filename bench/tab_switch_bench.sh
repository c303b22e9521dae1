#!/usr/bin/env bash
# Click-to-drawn time of every tab in the real program (the build with WebDriver
# automation, Xvfb, a private session bus): over the demonstration data, where
# every tab's median must stay under 100 ms, and over 10,000 customers with
# 50,000 obligations and 50,000 payments, printed beside it (one round; a tab
# whose page is not drawn within 180 s ends that part).
#
# Usage: bench/tab_switch_bench.sh [build-dir]   (default: build)
# Env:   ROUNDS (switches of each tab timed over the demonstration data, default 5),
#        ROUNDS_LARGE (the same at 10,000 customers, default 1), LARGE=0 (the demonstration data only)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$ROOT/tests/desktop/session.sh"

desktop_rerun_on_private_bus "$0" "$@"
BUILD="$(bench_build_dir "${1:-}")"
bench_find_driver "$BUILD"
bench_need_sqlite3
desktop_build_automation "$BUILD" >/dev/null

WORK="$(mktemp -d)"
trap 'desktop_stop_display; rm -rf "$WORK"' EXIT
desktop_display_unless_set 291 340 "$WORK/xvfb.log"
mkdir -p "$WORK/home" "$WORK/config" "$WORK/cache" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
# The owner's PIN of every new database here.
export ZELVORA_FIRST_OWNER_PIN=2468

status=0
# The demonstration data: the program writes it into an empty database at its first start.
mkdir -p "$WORK/demo" && export XDG_DATA_HOME="$WORK/demo/xdg"
node "$ROOT/bench/tab_switch_bench.mjs" --binary "$DESKTOP_TEST_BUILD/zelvora" --work "$WORK/demo" \
  --label "demonstration data" --rounds "${ROUNDS:-5}" --target-ms 100 || status=$?

[ "${LARGE:-1}" != 0 ] || exit "$status"
# 10,000 customers, written by the headless driver's set-up and the benchmark rows.
mkdir -p "$WORK/large"
WORK_MAIN="$WORK"
WORK="$WORK/large"
bench_data_folder
WORK="$WORK_MAIN"
node "$ROOT/bench/tab_switch_bench.mjs" --binary "$DESKTOP_TEST_BUILD/zelvora" --work "$WORK/large" \
  --label "the benchmark database" --rounds "${ROUNDS_LARGE:-1}" --warm-up no || echo "at 10,000 customers: not measured (see the error above)"
exit "$status"
