#!/usr/bin/env bash
# The customers page's list at 10,000 customers in headless Chromium over the
# built page: tab change, one search keystroke and a page change, each under
# 50 ms (median).
#
# Usage: bench/customers_page_bench.sh [build-dir]   (the page in dist/ is used)
# Env:   RUNS (rounds of interactions, default 15)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bench_web_dir
node ../bench/customers_page_bench.mjs --runs "${RUNS:-15}" --target-ms 50
