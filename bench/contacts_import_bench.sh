#!/usr/bin/env bash
# Reading contact files in headless Chromium: 5,000 vCards each with a 45 KB
# photo read in stretches while the page keeps answering (longest pause under
# 100 ms), and one card with a 2 MB folded photo read in under 100 ms.
# $1 (the native build folder) is not needed: the parsers run in the browser.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bench_web_dir
node ../bench/contacts_import_bench.mjs --target-ms 100
