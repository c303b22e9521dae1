#!/usr/bin/env bash
# Whole-table db_select through the headless driver against `sqlite3 -json` on
# the same file, in the same run. Target: the driver within 1.3x of the CLI.
#
# Usage: bench/db_select_bench.sh [build-dir]   (default: build)
# Env:   REPEAT (queries per table and run, default 5), ROUNDS (best of, default 3)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

REPEAT="${REPEAT:-5}"
ROUNDS="${ROUNDS:-3}"
TARGET="1.3"
TABLES=(customers financialObligations paymentsReceived)

bench_find_driver "${1:-}"
bench_need_sqlite3
bench_workdir
bench_data_folder
for t in "${TABLES[@]}"; do
  printf '%-22s %6s rows\n' "$t" "$(sqlite3 "$DB" "SELECT COUNT(*) FROM $t")"
done

# One request file and one SQL file per case: REPEAT copies of the query.
make_inputs() {  # name sql
  local name="$1" sql="$2" i
  : >"$WORK/$name.jsonl"
  : >"$WORK/$name.sql"
  for ((i = 0; i < REPEAT; i++)); do
    printf '{"cmd":"db_select","args":{"sql":"%s","params":[]}}\n' "$sql" >>"$WORK/$name.jsonl"
    printf '%s;\n' "$sql" >>"$WORK/$name.sql"
  done
}

# Wall time in ns of one run of the driver, or of the CLI, reading an input file.
time_ipc() {  # input
  local start end
  start=$(now_ns)
  "$IPC" --no-startup-backup <"$1" >/dev/null
  end=$(now_ns)
  echo $((end - start))
}
time_cli() {  # input
  local start end
  start=$(now_ns)
  sqlite3 -json "$DB" <"$1" >/dev/null
  end=$(now_ns)
  echo $((end - start))
}

# Both answers must hold every row before timing means anything.
check_rows() {  # table
  local t="$1" expected got
  expected=$(sqlite3 "$DB" "SELECT COUNT(*) FROM $t")
  got=$(printf '{"cmd":"db_select","args":{"sql":"SELECT * FROM %s","params":[]}}\n' "$t" |
    "$IPC" --no-startup-backup | grep -o '"id":"' | wc -l)
  if [ "$got" != "$expected" ]; then
    bench_fail "driver answered $got rows of $t, expected $expected"
  fi
}

make_inputs baseline "SELECT 1"
ipc_base=$(best_of time_ipc "$WORK/baseline.jsonl")
cli_base=$(best_of time_cli "$WORK/baseline.sql")

total_ipc=0
total_cli=0
printf '\n%-22s %12s %12s %7s\n' "table (x$REPEAT)" "zelvora-ipc" "sqlite3" "ratio"
for t in "${TABLES[@]}"; do
  check_rows "$t"
  make_inputs "$t" "SELECT * FROM $t"
  ipc=$(($(best_of time_ipc "$WORK/$t.jsonl") - ipc_base))
  cli=$(($(best_of time_cli "$WORK/$t.sql") - cli_base))
  ((ipc > 0)) || ipc=1
  ((cli > 0)) || cli=1
  total_ipc=$((total_ipc + ipc))
  total_cli=$((total_cli + cli))
  awk -v t="$t" -v a="$ipc" -v b="$cli" 'BEGIN { printf "%-22s %10.1fms %10.1fms %6.2fx\n", t, a / 1e6, b / 1e6, a / b }'
done

echo
echo "process start (subtracted): zelvora-ipc $((ipc_base / 1000000)) ms, sqlite3 $((cli_base / 1000000)) ms"
bench_check_ratio "db_select vs sqlite3 -json" "$total_ipc" "$total_cli" "$TARGET"
