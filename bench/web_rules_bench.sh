#!/usr/bin/env bash
# Money rules of the page over 10,000 customers / 50,000 obligations / 50,000 payments.
# $1 (the native build folder) is not needed: the rules run in Node.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bench_web_dir
node ../bench/web_rules_bench.mjs
