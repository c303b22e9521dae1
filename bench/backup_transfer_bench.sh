#!/usr/bin/env bash
# Whole-database export (db_export_all) and import (db_import_all) of the
# 10,000-customer database through the headless driver. Reports the times;
# the import must bring back exactly what the export carried.
#
# Usage: bench/backup_transfer_bench.sh [build-dir]   (default: build)
# Env:   ROUNDS (best of, default 3)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" 2>/dev/null && pwd || true)"
IPC="$BUILD/zelvora-ipc"
ROUNDS="${ROUNDS:-3}"

if [ -z "$BUILD" ] || [ ! -x "$IPC" ]; then
  echo "backup_transfer_bench: the headless driver zelvora-ipc was not found at ${IPC:-${1:-build}/zelvora-ipc}." >&2
  echo "Build it first (make build, or cmake --build <build-dir> --target zelvora-ipc)." >&2
  exit 1
fi
command -v sqlite3 >/dev/null || { echo "backup_transfer_bench: the sqlite3 command-line tool is missing (scripts/install-deps)." >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/xdg"
DATA="$XDG_DATA_HOME/com.norvixlabs.zelvora/Data"
DB="$DATA/zelvora.sqlite"

"$IPC" --no-startup-backup </dev/null >/dev/null
sqlite3 "$DB" <"$ROOT/bench/db_select_data.sql"
rows=$(sqlite3 "$DB" "SELECT (SELECT COUNT(*) FROM customers) || ' customers, ' ||
  (SELECT COUNT(*) FROM financialObligations) || ' obligations, ' || (SELECT COUNT(*) FROM paymentsReceived) || ' payments'")
echo "database: $rows"

now_ns() { date +%s%N; }

# Best wall time in ns of ROUNDS runs of the driver on one request file.
best_of() {  # request-file
  local best="" start end took r
  for ((r = 0; r < ROUNDS; r++)); do
    start=$(now_ns)
    "$IPC" --no-startup-backup <"$1" >"$WORK/reply.json"
    end=$(now_ns)
    took=$((end - start))
    head -c 11 "$WORK/reply.json" | grep -q '^{"ok":true' ||
      { echo "backup_transfer_bench: driver answered $(head -c 300 "$WORK/reply.json")" >&2; exit 1; }
    rm -f "$DATA"/backup_pre_import_*.db
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo "$best"
}

printf '{"cmd":"get_app_info","args":{}}\n' >"$WORK/base.jsonl"
printf '{"cmd":"db_export_all","args":{}}\n' >"$WORK/export.jsonl"
base=$(best_of "$WORK/base.jsonl")

export_ns=$(($(best_of "$WORK/export.jsonl") - base))
# The reply is {"ok":true,"value":DOCUMENT}: cut the document out for the import.
{
  printf '{"cmd":"db_import_all","args":{"data":'
  tail -c +20 "$WORK/reply.json" | head -c -2
  printf '}}\n'
} >"$WORK/import.jsonl"
doc_bytes=$(stat -c %s "$WORK/import.jsonl")
checksum_before=$(grep -o '"checksum":"[0-9a-f]*"' "$WORK/reply.json" | head -1)

import_ns=$(($(best_of "$WORK/import.jsonl") - base))

# The imported tables must export to the same checksum.
"$IPC" --no-startup-backup <"$WORK/export.jsonl" >"$WORK/reply.json"
checksum_after=$(grep -o '"checksum":"[0-9a-f]*"' "$WORK/reply.json" | head -1)
if [ "$checksum_before" != "$checksum_after" ]; then
  echo "backup_transfer_bench: export after import differs ($checksum_before vs $checksum_after)" >&2
  exit 1
fi

awk -v e="$export_ns" -v i="$import_ns" -v b="$doc_bytes" 'BEGIN {
  printf "document: %.1f MB\n", b / 1048576
  printf "db_export_all: %8.1f ms\n", e / 1e6
  printf "db_import_all: %8.1f ms (safety copy, parse and insert included)\n", i / 1e6 }'
echo "process start (subtracted): $((base / 1000000)) ms"
