#!/usr/bin/env bash
# Every form of statement the page sends, timed one by one through the
# headless driver over the 10,000-customer file (50,000 obligations, 50,000
# payments, 50,000 audit entries). The slowest is what the statement deadline
# is chosen against. Target: the slowest within a tenth of the deadline.
#
# Usage: bench/page_statement_bench.sh [build-dir]   (default: build)
# Env:   REPEAT (statements per form and run, default 5), ROUNDS (best of, default 3)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

REPEAT="${REPEAT:-5}"
ROUNDS="${ROUNDS:-3}"
HEADER="$ROOT/src/db/database.h"
DEADLINE_MS=$(sed -n 's/.*PAGE_STATEMENT_DEADLINE_MS = \([0-9]*\);.*/\1/p' "$HEADER")
[ -n "$DEADLINE_MS" ] || bench_fail "no PAGE_STATEMENT_DEADLINE_MS in $HEADER"

bench_find_driver "${1:-}"
bench_need_sqlite3
bench_workdir
bench_data_folder
sqlite3 "$DB" <<'SQL'
WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 50000)
INSERT INTO auditLogs (id, action, entityType, entityId, entityLabel, previousData, newData, timestamp, notes)
SELECT 'log-' || n, CASE n % 3 WHEN 0 THEN 'create' WHEN 1 THEN 'update' ELSE 'delete' END, 'customer',
       'cust-' || (1700000000000 + (n % 10000) + 1), 'عميل رقم ' || (n % 10000),
       CASE WHEN n % 3 = 1 THEN '{"name":"عميل","status":"active"}' END,
       CASE WHEN n % 3 <> 2 THEN '{"name":"عميل جديد","status":"active"}' END,
       strftime('%Y-%m-%dT%H:%M:%fZ', '2024-01-01', '+' || n || ' minutes'), NULL
FROM seq;
SQL

# One request a line; `i` numbers the copies so writes never repeat a key.
write_requests() {  # file command-maker
  local file="$1" make="$2" i
  : >"$file"
  for ((i = 1; i <= REPEAT; i++)); do "$make" "$i" >>"$file"; done
}
select_of() { printf '{"cmd":"db_select","args":{"sql":"%s","params":%s}}\n' "$1" "$2"; }

time_ipc() {  # input
  local start end
  # Each run starts from the same file: writes of one run do not change the next.
  cp "$DB" "$WORK/pristine.sqlite"
  start=$(now_ns)
  "$IPC" --no-startup-backup <"$1" >"$WORK/replies.jsonl"
  end=$(now_ns)
  cp "$WORK/pristine.sqlite" "$DB"
  rm -f "$DB-wal" "$DB-shm"
  if grep -q '"ok":false' "$WORK/replies.jsonl"; then
    bench_fail "a statement failed: $(grep -m1 '"ok":false' "$WORK/replies.jsonl" | head -c 300)"
  fi
  echo $((end - start))
}

FORMS=()
add_form() {  # name command-maker
  FORMS+=("$1")
  write_requests "$WORK/$1.jsonl" "$2"
}

base() { select_of "SELECT 1 as test" "[]"; }
add_form baseline base
for t in customers serviceCategories serviceDefinitions customerServices serviceCycles tasks currencies \
  financialObligations paymentsReceived paymentAllocations companyPayables paymentsMade notificationRules \
  notificationInstances messageTemplates communicationLogs auditLogs exchangeRateHistory users application_settings; do
  eval "whole_$t() { select_of 'SELECT * FROM $t' '[]'; }"
  add_form "select_all_$t" "whole_$t"
done
by_id() { select_of 'SELECT * FROM financialObligations WHERE id = ?' "[\"obl-$((1700000000000 + $1 * 97))\"]"; }
add_form select_by_id by_id
newest_logs() { select_of 'SELECT * FROM auditLogs ORDER BY timestamp DESC, rowid ASC LIMIT ?' '[200]'; }
add_form newest_audit_logs newest_logs
setting() { select_of 'SELECT value FROM application_settings WHERE key = ?' '["company_name"]'; }
add_form get_setting setting
replace_customer() {
  printf '{"cmd":"db_execute","args":{"sql":"INSERT OR REPLACE INTO customers (id, customerCode, name, mobile, status, createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?, ?)","params":["cust-%s","C-%05d","عميل معدل","+963900000000","active","2024-01-01T00:00:00.000Z","2025-01-01T00:00:00.000Z"]}}\n' \
    "$((1700000000000 + $1))" "$1"
}
add_form replace_customer replace_customer
update_obligation() {
  printf '{"cmd":"db_execute","args":{"sql":"UPDATE financialObligations SET status = ?, updatedAt = ? WHERE id = ?","params":["paid","2025-01-01T00:00:00.000Z","obl-%s"]}}\n' \
    "$((1700000000000 + $1 * 13))"
}
add_form update_obligation update_obligation
delete_payment() {
  printf '{"cmd":"db_execute","args":{"sql":"DELETE FROM paymentsReceived WHERE id = ?","params":["pay-%s"]}}\n' \
    "$((1700000000000 + $1 * 11))"
}
add_form delete_payment delete_payment
set_setting() {
  printf '{"cmd":"db_execute","args":{"sql":"INSERT OR REPLACE INTO application_settings (key, value, updated_at) VALUES (?, ?, datetime('"'now'"'))","params":["bench_%s","v"]}}\n' "$1"
}
add_form set_setting set_setting
# A bulk write: 500 obligations in one batch (the deadline is per statement).
bulk_obligations() {
  local j sep=""
  printf '{"cmd":"db_batch_execute","args":{"statements":['
  for ((j = 0; j < 500; j++)); do
    printf '%s["INSERT OR REPLACE INTO financialObligations (id, customerId, type, description, amountMinor, currencyCode, issueDate, dueDate, status, createdAt, updatedAt) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",["bulk-%s-%s","cust-1700000000001","service","فاتورة",1000,"USD","2025-01-01","2025-02-01","pending","2025-01-01T00:00:00.000Z","2025-01-01T00:00:00.000Z"]]' \
      "$sep" "$1" "$j"
    sep=","
  done
  printf ']}}\n'
}
add_form bulk_500_obligations bulk_obligations

base_ns=$(best_of time_ipc "$WORK/baseline.jsonl")
slowest=0
slowest_name=""
printf '\n%-36s %12s\n' "statement (per statement)" "time"
for form in "${FORMS[@]}"; do
  [ "$form" = baseline ] && continue
  took=$((($(best_of time_ipc "$WORK/$form.jsonl") - base_ns) / REPEAT))
  ((took > 0)) || took=1
  awk -v n="$form" -v t="$took" 'BEGIN { printf "%-36s %10.1fms\n", n, t / 1e6 }'
  # A batch's deadline applies to each of its statements, not to the batch.
  if [ "$form" != bulk_500_obligations ] && ((took > slowest)); then
    slowest=$took
    slowest_name=$form
  fi
done

echo
awk -v n="$slowest_name" -v t="$slowest" -v d="$DEADLINE_MS" \
  'BEGIN { printf "slowest page statement: %s, %.1f ms; deadline %d ms (%.0fx the slowest)\n", n, t / 1e6, d, d / (t / 1e6) }'
if ((slowest * 10 > DEADLINE_MS * 1000000)); then
  bench_fail "the slowest page statement takes more than a tenth of the deadline"
fi
