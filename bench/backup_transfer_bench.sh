#!/usr/bin/env bash
# Whole-database export (db_export_all) and import (db_import_all) of the
# 10,000-customer database through the headless driver. Reports the times;
# the import must bring back exactly what the export carried.
#
# Usage: bench/backup_transfer_bench.sh [build-dir]   (default: build)
# Env:   ROUNDS (best of, default 3)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

ROUNDS="${ROUNDS:-3}"

bench_find_driver "${1:-}"
bench_need_sqlite3
bench_workdir
bench_data_folder
rows=$(sqlite3 "$DB" "SELECT (SELECT COUNT(*) FROM customers) || ' customers, ' ||
  (SELECT COUNT(*) FROM financialObligations) || ' obligations, ' || (SELECT COUNT(*) FROM paymentsReceived) || ' payments'")
echo "database: $rows"

# Wall time in ns of one run of the driver on a request file; the reply stays in
# reply.json, the import's safety copy is removed.
time_request() {  # request-file
  local start end
  start=$(now_ns)
  "$IPC" --no-startup-backup <"$1" >"$WORK/reply.json"
  end=$(now_ns)
  head -c 11 "$WORK/reply.json" | grep -q '^{"ok":true' ||
    bench_fail "driver answered $(head -c 300 "$WORK/reply.json")"
  rm -f "$DATA"/backup_pre_import_*.db
  echo $((end - start))
}

printf '{"cmd":"get_app_info","args":{}}\n' >"$WORK/base.jsonl"
printf '{"cmd":"db_export_all","args":{}}\n' >"$WORK/export.jsonl"
base=$(best_of time_request "$WORK/base.jsonl")

export_ns=$(($(best_of time_request "$WORK/export.jsonl") - base))
# The reply is {"ok":true,"value":DOCUMENT}: cut the document out for the import.
{
  printf '{"cmd":"db_import_all","args":{"data":'
  tail -c +20 "$WORK/reply.json" | head -c -2
  printf '}}\n'
} >"$WORK/import.jsonl"
doc_bytes=$(stat -c %s "$WORK/import.jsonl")
checksum_before=$(grep -o '"checksum":"[0-9a-f]*"' "$WORK/reply.json" | head -1)

import_ns=$(($(best_of time_request "$WORK/import.jsonl") - base))

# The imported tables must export to the same checksum.
"$IPC" --no-startup-backup <"$WORK/export.jsonl" >"$WORK/reply.json"
checksum_after=$(grep -o '"checksum":"[0-9a-f]*"' "$WORK/reply.json" | head -1)
if [ "$checksum_before" != "$checksum_after" ]; then
  bench_fail "export after import differs ($checksum_before vs $checksum_after)"
fi

awk -v e="$export_ns" -v i="$import_ns" -v b="$doc_bytes" 'BEGIN {
  printf "document: %.1f MB\n", b / 1048576
  printf "db_export_all: %8.1f ms\n", e / 1e6
  printf "db_import_all: %8.1f ms (safety copy, parse and insert included)\n", i / 1e6 }'
echo "process start (subtracted): $((base / 1000000)) ms"
