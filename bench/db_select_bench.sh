#!/usr/bin/env bash
# Whole-table db_select through the headless driver against `sqlite3 -json` on
# the same file, in the same run. Target: the driver within 1.3x of the CLI.
#
# Usage: bench/db_select_bench.sh [build-dir]   (default: build)
# Env:   REPEAT (queries per table and run, default 5), ROUNDS (best of, default 3)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" 2>/dev/null && pwd || true)"
IPC="$BUILD/zelvora-ipc"
REPEAT="${REPEAT:-5}"
ROUNDS="${ROUNDS:-3}"
TARGET="1.3"
TABLES=(customers financialObligations paymentsReceived)

if [ -z "$BUILD" ] || [ ! -x "$IPC" ]; then
  echo "db_select_bench: the headless driver zelvora-ipc was not found at ${IPC:-${1:-build}/zelvora-ipc}." >&2
  echo "Build it first (make build, or cmake --build <build-dir> --target zelvora-ipc)." >&2
  exit 1
fi
command -v sqlite3 >/dev/null || { echo "db_select_bench: the sqlite3 command-line tool is missing (scripts/install-deps)." >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/xdg"
DB="$XDG_DATA_HOME/com.norvixlabs.zelvora/Data/zelvora.sqlite"

# The driver's own set-up creates the file; then the rows go in.
"$IPC" --no-startup-backup </dev/null >/dev/null
sqlite3 "$DB" <"$ROOT/bench/db_select_data.sql"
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

now_ns() { date +%s%N; }

# Best wall time in ns of ROUNDS runs of a command reading $2.
best_of() {  # kind input
  local kind="$1" input="$2" best="" start end took r
  for ((r = 0; r < ROUNDS; r++)); do
    start=$(now_ns)
    if [ "$kind" = ipc ]; then
      "$IPC" --no-startup-backup <"$input" >/dev/null
    else
      sqlite3 -json "$DB" <"$input" >/dev/null
    fi
    end=$(now_ns)
    took=$((end - start))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo "$best"
}

# Both answers must hold every row before timing means anything.
check_rows() {  # table
  local t="$1" expected got
  expected=$(sqlite3 "$DB" "SELECT COUNT(*) FROM $t")
  got=$(printf '{"cmd":"db_select","args":{"sql":"SELECT * FROM %s","params":[]}}\n' "$t" |
    "$IPC" --no-startup-backup | grep -o '"id":"' | wc -l)
  if [ "$got" != "$expected" ]; then
    echo "db_select_bench: driver answered $got rows of $t, expected $expected" >&2
    exit 1
  fi
}

make_inputs baseline "SELECT 1"
ipc_base=$(best_of ipc "$WORK/baseline.jsonl")
cli_base=$(best_of cli "$WORK/baseline.sql")

total_ipc=0
total_cli=0
printf '\n%-22s %12s %12s %7s\n' "table (x$REPEAT)" "zelvora-ipc" "sqlite3" "ratio"
for t in "${TABLES[@]}"; do
  check_rows "$t"
  make_inputs "$t" "SELECT * FROM $t"
  ipc=$(($(best_of ipc "$WORK/$t.jsonl") - ipc_base))
  cli=$(($(best_of cli "$WORK/$t.sql") - cli_base))
  ((ipc > 0)) || ipc=1
  ((cli > 0)) || cli=1
  total_ipc=$((total_ipc + ipc))
  total_cli=$((total_cli + cli))
  awk -v t="$t" -v a="$ipc" -v b="$cli" 'BEGIN { printf "%-22s %10.1fms %10.1fms %6.2fx\n", t, a / 1e6, b / 1e6, a / b }'
done

ratio=$(awk -v a="$total_ipc" -v b="$total_cli" 'BEGIN { printf "%.2f", a / b }')
echo
echo "process start (subtracted): zelvora-ipc $((ipc_base / 1000000)) ms, sqlite3 $((cli_base / 1000000)) ms"
echo "db_select vs sqlite3 -json: ${ratio}x (target: within ${TARGET}x)"
if awk -v r="$ratio" -v t="$TARGET" 'BEGIN { exit !(r > t) }'; then
  echo "db_select_bench: above target" >&2
  exit 1
fi
