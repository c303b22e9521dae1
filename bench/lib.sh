# Set-up shared by the benchmarks over the headless driver and the page's
# code; sourced by bench/*_bench.sh, which run under `set -euo pipefail`.
# (The desktop benchmarks share tests/desktop/session.sh with the desktop
# tests.) Messages start with the script's own name.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BENCH="$(basename "$0" .sh)"

bench_fail() {  # message
  echo "$BENCH: $*" >&2
  exit 1
}

now_ns() { date +%s%N; }

# The build folder as an absolute path: $1, else <root>/build.
bench_build_dir() {  # [build-dir]
  local build="${1:-$ROOT/build}"
  case "$build" in /*) ;; *) build="$(pwd)/$build" ;; esac
  echo "${build%/}"
}

# Sets IPC to the headless driver of the build folder; stops when it is not built.
bench_find_driver() {  # [build-dir]
  IPC="$(bench_build_dir "${1:-}")/zelvora-ipc"
  if [ ! -x "$IPC" ]; then
    echo "$BENCH: the headless driver zelvora-ipc was not found at $IPC." >&2
    echo "Build it first (make build, or cmake --build <build-dir> --target zelvora-ipc)." >&2
    exit 1
  fi
}

bench_need_sqlite3() {
  command -v sqlite3 >/dev/null || bench_fail "the sqlite3 command-line tool is missing (scripts/install-deps)."
}

# Sets WORK to a new temporary folder, removed on exit.
bench_workdir() {
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
}

# A data folder in WORK with the 10,000-customer database: the driver's own
# set-up creates the file with its seed rows, then the business rows go in.
# Sets XDG_DATA_HOME, APP (the program's folder), DATA and DB.
bench_data_folder() {
  export XDG_DATA_HOME="$WORK/xdg"
  APP="$XDG_DATA_HOME/com.norvixlabs.zelvora"
  DATA="$APP/Data"
  DB="$DATA/zelvora.sqlite"
  "$IPC" --no-startup-backup </dev/null >/dev/null
  sqlite3 "$DB" <"$ROOT/bench/db_select_data.sql"
}

# The smallest of ROUNDS outputs of a command that prints a time in ns.
best_of() {  # command [args...]
  local best="" took r
  for ((r = 0; r < ROUNDS; r++)); do
    took=$("$@") || exit 1
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo "$best"
}

# Prints how the two times compare and stops when the first is more than
# `target` times the second.
bench_check_ratio() {  # what ns ns-of-reference target
  local ratio
  ratio=$(awk -v a="$2" -v b="$3" 'BEGIN { printf "%.2f", a / b }')
  echo "$1: ${ratio}x (target: within ${4}x)"
  if awk -v r="$ratio" -v t="$4" 'BEGIN { exit !(r > t) }'; then bench_fail "above target"; fi
}

# Enters web/, installing its packages on first use.
bench_web_dir() {
  cd "$ROOT/web"
  [ -d node_modules ] || npm ci --no-audit --no-fund
}
