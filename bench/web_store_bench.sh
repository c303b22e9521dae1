#!/usr/bin/env bash
# The page's store over the real bridge (the headless driver zelvora-ipc) at
# 10,000 customers / 50,000 obligations / 50,000 payments / 100,000 audit rows:
# start-up load of every collection (target < 700 ms) and a create with its
# audit row and the reload of what it wrote: a customer (target < 50 ms) and an
# obligation (target < 150 ms).
#
# Usage: bench/web_store_bench.sh [build-dir]   (default: build)
# Env:   ROUNDS (runs per measure, best and median printed, default 5)
#
# The same reads and writes are then timed inside the real program's page (the
# desktop benchmark set-up: the build with WebDriver automation, Xvfb, a private
# session bus) and printed beside them; DESKTOP=0 leaves that part out.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$ROOT/tests/desktop/session.sh"

if [ "${DESKTOP:-1}" != 0 ]; then desktop_rerun_on_private_bus "$0" "$@"; fi

BUILD="$(bench_build_dir "${1:-}")"
bench_find_driver "$BUILD"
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
status=0
ZELVORA_IPC="$IPC" node ../bench/web_store_bench.mjs || status=$?

if [ "${DESKTOP:-1}" != 0 ]; then
  desktop_build_automation "$BUILD" >/dev/null
  trap 'desktop_stop_display; rm -rf "$WORK"' EXIT
  desktop_display_unless_set 241 290 "$WORK/xvfb.log"
  mkdir -p "$WORK/home" "$WORK/config" "$WORK/cache" "$WORK/runtime"
  chmod 700 "$WORK/runtime"
  # The data folder stays the one prepared above.
  export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_RUNTIME_DIR="$WORK/runtime"
  node ../bench/web_store_desktop_bench.mjs --binary "$DESKTOP_TEST_BUILD/zelvora" --work "$WORK" --rounds "${ROUNDS:-5}" \
    || echo "in the program's page: not measured (see the error above)"
fi
exit "$status"

