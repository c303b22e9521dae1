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
source "$(dirname "$0")/lib.sh"
source "$ROOT/tests/desktop/session.sh"

BUILD="$(bench_build_dir "${1:-}")"
RUNS="${RUNS:-5}"

# One private session bus for all runs, so the program finds no other instance.
desktop_rerun_on_private_bus "$0" "$BUILD"
desktop_build_automation "$BUILD" >/dev/null

desktop_workdir zelvora-login-bench
desktop_display_unless_set 191 240 "$WORK/xvfb.log"
desktop_private_folders "$WORK"

node "$ROOT/bench/login_startup_bench.mjs" --binary "$DESKTOP_TEST_BUILD/zelvora" --runs "$RUNS" --target-ms 1500
