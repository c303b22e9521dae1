#!/usr/bin/env bash
# Backup copy of a ~100 MB database through the headless driver's create_backup
# against `sqlite3 file "VACUUM INTO ..."` on the same file, in the same run.
# Target: the driver's copy within 1.1x of the CLI's.
#
# Usage: bench/backup_copy_bench.sh [build-dir]   (default: build)
# Env:   SIZE_MB (database size to reach, default 100), ROUNDS (best of, default 5)
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" 2>/dev/null && pwd || true)"
IPC="$BUILD/zelvora-ipc"
SIZE_MB="${SIZE_MB:-100}"
ROUNDS="${ROUNDS:-5}"
TARGET="1.1"

if [ -z "$BUILD" ] || [ ! -x "$IPC" ]; then
  echo "backup_copy_bench: the headless driver zelvora-ipc was not found at ${IPC:-${1:-build}/zelvora-ipc}." >&2
  echo "Build it first (make build, or cmake --build <build-dir> --target zelvora-ipc)." >&2
  exit 1
fi
command -v sqlite3 >/dev/null || { echo "backup_copy_bench: the sqlite3 command-line tool is missing (scripts/install-deps)." >&2; exit 1; }

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/xdg"
APP="$XDG_DATA_HOME/com.norvixlabs.zelvora"
DB="$APP/Data/zelvora.sqlite"
BACKUPS="$APP/Backups"

# The driver's own set-up creates the file; then the business rows, then audit
# rows with sizeable change records until the file reaches SIZE_MB.
"$IPC" --no-startup-backup </dev/null >/dev/null
sqlite3 "$DB" <"$ROOT/bench/db_select_data.sql"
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

now_ns() { date +%s%N; }

# Wall time in ns of one command; copies are removed after each run.
time_ipc() {  # request
  local start end reply
  start=$(now_ns)
  reply=$(printf '%s\n' "$1" | "$IPC" --no-startup-backup)
  end=$(now_ns)
  case "$reply" in '{"ok":true'*) ;; *) echo "backup_copy_bench: driver answered $reply" >&2; exit 1 ;; esac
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
best_of() {  # kind arg
  local best="" took r
  for ((r = 0; r < ROUNDS; r++)); do
    took=$("time_$1" "$2")
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo "$best"
}

# Process start and opening the file are the same work for both; subtract it.
ipc_base=$(best_of ipc '{"cmd":"get_app_info","args":{}}')
cli_base=$(best_of cli "SELECT 1")

# The copy must be a sound, complete database before timing means anything.
reply=$(printf '{"cmd":"create_backup","args":{}}\n' | "$IPC" --no-startup-backup)
copy=$(ls "$BACKUPS"/*.sqlite)
[ "$(sqlite3 "$copy" "PRAGMA integrity_check")" = ok ] || { echo "backup_copy_bench: copy failed its check: $reply" >&2; exit 1; }
[ "$(sqlite3 "$copy" "SELECT COUNT(*) FROM auditLogs")" = "$(sqlite3 "$DB" "SELECT COUNT(*) FROM auditLogs")" ] ||
  { echo "backup_copy_bench: copy misses rows" >&2; exit 1; }
rm -f "$BACKUPS"/*.sqlite

ipc=$(($(best_of ipc '{"cmd":"create_backup","args":{}}') - ipc_base))
cli=$(($(best_of cli "VACUUM INTO '$WORK/cli-copy.sqlite'") - cli_base))
((ipc > 0)) || ipc=1
((cli > 0)) || cli=1

ratio=$(awk -v a="$ipc" -v b="$cli" 'BEGIN { printf "%.2f", a / b }')
awk -v a="$ipc" -v b="$cli" -v s="$size" 'BEGIN {
  printf "create_backup (zelvora-ipc): %8.1f ms  %7.1f MB/s\n", a / 1e6, s / 1048576 / (a / 1e9)
  printf "VACUUM INTO (sqlite3):       %8.1f ms  %7.1f MB/s\n", b / 1e6, s / 1048576 / (b / 1e9) }'
echo "process start (subtracted): zelvora-ipc $((ipc_base / 1000000)) ms, sqlite3 $((cli_base / 1000000)) ms"
echo "create_backup vs sqlite3 VACUUM INTO: ${ratio}x (target: within ${TARGET}x)"
if awk -v r="$ratio" -v t="$TARGET" 'BEGIN { exit !(r > t) }'; then
  echo "backup_copy_bench: above target" >&2
  exit 1
fi
