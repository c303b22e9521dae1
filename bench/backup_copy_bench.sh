#!/usr/bin/env bash
# Backup copy of a ~100 MB database through the headless driver's create_backup
# against `sqlite3 file "VACUUM INTO ..."` on the same file, in the same run.
# Target: the driver's copy within 1.1x of the CLI's.
#
# Usage: bench/backup_copy_bench.sh [build-dir]   (default: build)
# Env:   SIZE_MB (database size to reach, default 100), ROUNDS (best of, default 5)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

SIZE_MB="${SIZE_MB:-100}"
ROUNDS="${ROUNDS:-5}"
TARGET="1.1"

bench_find_driver "${1:-}"
bench_need_sqlite3
bench_workdir
bench_data_folder
BACKUPS="$APP/Backups"

# Audit rows with sizeable change records on top of the business rows, until
# the file reaches SIZE_MB.
have_mb=$(($(stat -c %s "$DB") / 1048576))
if [ "$have_mb" -lt "$SIZE_MB" ]; then
  rows=$(((SIZE_MB - have_mb) * 1048576 / 1100))
  sqlite3 "$DB" "
    WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < $rows)
    INSERT INTO auditLogs (id, action, entityType, entityId, entityLabel, previousData, newData, timestamp)
    SELECT 'audit-' || n, 'update', 'customer', 'cust-' || (n % 10000), 'عميل رقم ' || (n % 10000),
           '{\"name\":\"' || hex(randomblob(200)) || '\"}', '{\"name\":\"' || hex(randomblob(200)) || '\"}',
           strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', '-' || n || ' minutes')
    FROM seq;"
fi
sqlite3 "$DB" "PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
size=$(stat -c %s "$DB")
printf 'database: %.1f MB\n' "$(awk -v s="$size" 'BEGIN { print s / 1048576 }')"

# Wall time in ns of one command; copies are removed after each run.
time_ipc() {  # request
  local start end reply
  start=$(now_ns)
  reply=$(printf '%s\n' "$1" | "$IPC" --no-startup-backup)
  end=$(now_ns)
  case "$reply" in '{"ok":true'*) ;; *) bench_fail "driver answered $reply" ;; esac
  rm -f "$BACKUPS"/*.sqlite
  echo $((end - start))
}
time_cli() {  # sql
  local start end
  start=$(now_ns)
  sqlite3 "$DB" "$1" >/dev/null
  end=$(now_ns)
  rm -f "$WORK"/cli-copy.sqlite
  echo $((end - start))
}

# Process start and opening the file are the same work for both; subtract it.
ipc_base=$(best_of time_ipc '{"cmd":"get_app_info","args":{}}')
cli_base=$(best_of time_cli "SELECT 1")

# The copy must be a sound, complete database before timing means anything.
reply=$(printf '{"cmd":"create_backup","args":{}}\n' | "$IPC" --no-startup-backup)
copy=$(ls "$BACKUPS"/*.sqlite)
[ "$(sqlite3 "$copy" "PRAGMA integrity_check")" = ok ] || bench_fail "copy failed its check: $reply"
[ "$(sqlite3 "$copy" "SELECT COUNT(*) FROM auditLogs")" = "$(sqlite3 "$DB" "SELECT COUNT(*) FROM auditLogs")" ] ||
  bench_fail "copy misses rows"
rm -f "$BACKUPS"/*.sqlite

ipc=$(($(best_of time_ipc '{"cmd":"create_backup","args":{}}') - ipc_base))
cli=$(($(best_of time_cli "VACUUM INTO '$WORK/cli-copy.sqlite'") - cli_base))
((ipc > 0)) || ipc=1
((cli > 0)) || cli=1

awk -v a="$ipc" -v b="$cli" -v s="$size" 'BEGIN {
  printf "create_backup (zelvora-ipc): %8.1f ms  %7.1f MB/s\n", a / 1e6, s / 1048576 / (a / 1e9)
  printf "VACUUM INTO (sqlite3):       %8.1f ms  %7.1f MB/s\n", b / 1e6, s / 1048576 / (b / 1e9) }'
echo "process start (subtracted): zelvora-ipc $((ipc_base / 1000000)) ms, sqlite3 $((cli_base / 1000000)) ms"
bench_check_ratio "create_backup vs sqlite3 VACUUM INTO" "$ipc" "$cli" "$TARGET"
