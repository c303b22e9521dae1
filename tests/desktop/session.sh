# Set-up shared by the desktop tests and the desktop benchmarks (through
# bench/lib.sh): the test build with automation, a private X display, session
# bus and folders. Sourced by scripts running with `set -euo pipefail`.

DESKTOP_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
XVFB_PID="${XVFB_PID:-}"

# Builds the program with WebDriver automation into <build-dir>-desktop-test
# (the production build never has it) and sets DESKTOP_TEST_BUILD. The build
# trusts the test keys of testKeys.mjs, and its update server's https address
# is a closed local port, so only the local manifest (localhost:8787) answers.
desktop_build_automation() {  # build-dir
  DESKTOP_TEST_BUILD="${1%/}-desktop-test"
  cmake -S "$DESKTOP_ROOT" -B "$DESKTOP_TEST_BUILD" -DZELVORA_AUTOMATION=ON -DZELVORA_BUILD_TESTS=OFF \
    -DZELVORA_RECOVERY_PUBLIC_KEY="$(node "$DESKTOP_ROOT/tests/desktop/testKeys.mjs" recovery)" \
    -DZELVORA_UPDATER_PUBLIC_KEY="$(node "$DESKTOP_ROOT/tests/desktop/testKeys.mjs" updater)" \
    -DZELVORA_UPDATE_HOST=127.0.0.1:9 >/dev/null
  cmake --build "$DESKTOP_TEST_BUILD" -j "$(nproc)" --target zelvora
}

# Sets WORK to a new temporary folder; on exit the display started here is
# stopped and the folder removed. A caller with more to end sets its own EXIT
# trap and calls desktop_cleanup from it.
desktop_workdir() {  # name
  WORK="$(mktemp -d "/tmp/$1.XXXXXX")"
  trap desktop_cleanup EXIT
}

desktop_cleanup() {
  desktop_stop_display
  rm -rf "$WORK"
}

# Starts Xvfb on the first free display number of the range (each script has
# its own, so they can run side by side), writing its output to log, and points
# DISPLAY at it. XVFB_PID is the server; desktop_stop_display ends it.
desktop_start_display() {  # first last log
  local n number=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then number=$n; break; fi
  done
  [ -n "$number" ] || { echo "no free X display number in $1-$2" >&2; return 1; }
  Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >"$3" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X${number}" ] && break
    sleep 0.1
  done
  [ -e "/tmp/.X11-unix/X${number}" ] || { cat "$3" >&2; echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
  desktop_use_x11
}

# The display in DISPLAY when there is one, else a private one as above.
desktop_display_unless_set() {  # first last log
  if [ -n "${DISPLAY:-}" ]; then desktop_use_x11; else desktop_start_display "$@"; fi
}

desktop_stop_display() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  XVFB_PID=""
}

# The program on the X display, without the accessibility bus.
desktop_use_x11() {
  export NO_AT_BRIDGE=1 GDK_BACKEND=x11
}

# Home, XDG folders and runtime folder of its own under dir, exported.
desktop_private_folders() {  # dir
  mkdir -p "$1/home" "$1/data" "$1/config" "$1/cache" "$1/runtime"
  chmod 700 "$1/runtime"
  export HOME="$1/home" XDG_DATA_HOME="$1/data" XDG_CONFIG_HOME="$1/config" XDG_CACHE_HOME="$1/cache" \
    XDG_RUNTIME_DIR="$1/runtime"
}

# Runs a command on a session bus of its own, so the program finds no other
# instance; the bus daemon's own chatter is dropped.
desktop_private_bus() {  # command [args...]
  dbus-run-session -- "$@" 2> >(grep -v '^dbus-daemon' >&2)
}

# Runs the calling script again, once, on a private session bus that all its
# runs share.
desktop_rerun_on_private_bus() {  # script [args...]
  [ -z "${ZELVORA_DESKTOP_BUS:-}" ] || return 0
  exec dbus-run-session -- env ZELVORA_DESKTOP_BUS=1 bash "$@" 2> >(grep -v '^dbus-daemon' >&2)
}
