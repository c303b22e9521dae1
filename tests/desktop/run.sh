#!/usr/bin/env bash
# Desktop end-to-end tests: builds a test build of the program with WebDriver
# automation compiled in (the production build never has it), then drives the
# real window under Xvfb and a private D-Bus session.
#   tests/desktop/run.sh <build-dir>
# Screenshots are kept under <build-dir>/artifacts/ (desktop-main.png, and the
# login and main screens as desktop-login.png and desktop-main-screen.png).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BUILD="${BUILD%/}"
TEST_BUILD="${BUILD}-desktop-test"
ARTIFACTS="$BUILD/artifacts"

cmake -S "$ROOT" -B "$TEST_BUILD" -DZELVORA_AUTOMATION=ON -DZELVORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$TEST_BUILD" -j "$(nproc)" --target zelvora

WORK="$(mktemp -d /tmp/zelvora-desktop.XXXXXX)"
XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

cc -O1 -o "$WORK/xwindow" "$ROOT/tests/desktop/xwindow.c" $(pkg-config --cflags --libs x11)

# A display number nobody uses.
DISPLAY_NUMBER=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then DISPLAY_NUMBER=$n; break; fi
done
[ -n "$DISPLAY_NUMBER" ] || { echo "no free X display number" >&2; exit 1; }
Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${DISPLAY_NUMBER}" ] && break
  sleep 0.1
done
[ -e "/tmp/.X11-unix/X${DISPLAY_NUMBER}" ] || { cat "$WORK/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$DISPLAY_NUMBER"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11

# Every suite gets its own bus and folders, so no instance or data of one is
# seen by the next.
status=0
for suite in "$ROOT/tests/desktop/e2e.mjs" "$ROOT"/tests/desktop/*.e2e.mjs; do
  [ -e "$suite" ] || continue
  name="$(basename "$suite" .mjs)"
  home="$WORK/$name"
  mkdir -p "$home/home" "$home/data" "$home/config" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  echo "# $name"
  HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" \
    dbus-run-session -- node "$suite" --binary "$TEST_BUILD/zelvora" --xwindow "$WORK/xwindow" \
    --artifacts "$ARTIFACTS" 2> >(grep -v '^dbus-daemon' >&2) || status=1
done
exit $status
