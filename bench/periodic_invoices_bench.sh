#!/usr/bin/env bash
# The periodic billing run over 5,000 active subscriptions and 50,000 obligations.
# $1 (the native build folder) is not needed: the run is computed in Node.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bench_web_dir
node ../bench/periodic_invoices_bench.mjs
