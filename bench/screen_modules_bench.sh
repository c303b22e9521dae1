#!/usr/bin/env bash
# The plain modules behind the screens (reminders, report and dashboard
# figures, the lists' filters and pages) over a busy shop's data at 1x, 2x and
# 4x, in Node. Target: every step under 50 ms at 1x.
# $1 (the native build folder) is not needed: the modules run in Node.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bench_web_dir
node ../bench/screen_modules_bench.mjs --scales "${SCALES:-1,2,4}"
