#!/usr/bin/env bash
# Money rules of the page over 10,000 customers / 50,000 obligations / 50,000 payments.
# $1 (the native build folder) is not needed: the rules run in Node.
set -euo pipefail
cd "$(dirname "$0")/../web"
[ -d node_modules ] || npm ci --no-audit --no-fund
node ../bench/web_rules_bench.mjs
