#!/usr/bin/env bash
# The page's store over the real bridge (the headless driver zelvora-ipc) at
# 10,000 customers / 50,000 obligations / 50,000 payments / 100,000 audit rows:
# start-up load of every collection (target < 700 ms) and a create with its
# audit row and the reload of what it wrote: a customer (target < 50 ms) and an
# obligation (target < 150 ms).
#
# Usage: bench/web_store_bench.sh [build-dir]   (default: build)
# Env:   ROUNDS (runs per measure, best and median printed, default 5)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bench_find_driver "${1:-}"
bench_need_sqlite3
bench_workdir
bench_data_folder

# Audit rows shaped like the store's own on top of the business rows (creates
# carry the new record, updates both copies, deletes the old one).
sqlite3 "$DB" "
  BEGIN;
  WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 100000),
  rec(n, body) AS (
    SELECT n, json_object('id', 'cust-' || (1700000000000 + n % 10000), 'customerCode', printf('C-%05d', n % 10000),
                          'name', 'عميل رقم ' || (n % 10000), 'mobile', printf('+9639%08d', n), 'city', 'حلب',
                          'status', 'active', 'createdAt', '2024-01-01T10:00:00.000Z', 'updatedAt', '2024-06-01T10:00:00.000Z')
    FROM seq)
  INSERT INTO auditLogs (id, action, entityType, entityId, entityLabel, previousData, newData, timestamp, notes)
  SELECT 'audit-' || (1700000000000 + n) || '-x',
         CASE n % 10 WHEN 0 THEN 'delete' WHEN 1 THEN 'update' WHEN 2 THEN 'update' WHEN 3 THEN 'update' ELSE 'create' END,
         'customers', 'cust-' || (1700000000000 + n % 10000), 'عميل رقم ' || (n % 10000),
         CASE WHEN n % 10 <= 3 THEN body ELSE '' END,
         CASE WHEN n % 10 = 0 THEN '' ELSE body END,
         strftime('%Y-%m-%dT%H:%M:%fZ', '2024-01-01', '+' || n || ' minutes'),
         'تعديل بيانات العميل'
  FROM rec;
  COMMIT;
  PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
for t in customers financialObligations paymentsReceived auditLogs; do
  printf '%-22s %7s rows\n' "$t" "$(sqlite3 "$DB" "SELECT COUNT(*) FROM $t")"
done
printf 'database file          %7.1f MB\n' "$(awk -v s="$(stat -c %s "$DB")" 'BEGIN { print s / 1048576 }')"

bench_web_dir
ZELVORA_IPC="$IPC" node ../bench/web_store_bench.mjs
