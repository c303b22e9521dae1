#!/usr/bin/env bash
# Desktop end-to-end tests: builds a test build of the program with WebDriver
# automation compiled in (the production build never has it), then drives the
# real window under Xvfb and a private D-Bus session.
#   tests/desktop/run.sh <build-dir>
#   DESKTOP_SUITES="finance settings" tests/desktop/run.sh <build-dir>   (only those suites)
#   DESKTOP_LANES=1 tests/desktop/run.sh <build-dir>                      (one suite at a time)
#   DESKTOP_RETRY=0 tests/desktop/run.sh <build-dir>                      (no second run of a failed suite)
# Suites run side by side in lanes, each suite on an X display, bus and
# folders of its own, so no window, instance or data of one is seen by another;
# each suite's output is printed whole when it ends.
# Screenshots are kept under <build-dir>/artifacts/ (desktop-main.png, and the
# login and main screens as desktop-login.png and desktop-main-screen.png).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BUILD="${BUILD%/}"
ARTIFACTS="$BUILD/artifacts"
LANES="${DESKTOP_LANES:-4}"
source "$ROOT/tests/desktop/session.sh"

desktop_build_automation "$BUILD"
desktop_workdir zelvora-desktop

cc -O1 -o "$WORK/xwindow" "$ROOT/tests/desktop/xwindow.c" $(pkg-config --cflags --libs x11)
cc -O1 -o "$WORK/xframes" "$ROOT/tests/desktop/xframes.c" $(pkg-config --cflags --libs x11)
cc -O1 -o "$WORK/xtype" "$ROOT/tests/desktop/xtype.c" $(pkg-config --cflags --libs x11 xtst)

suites=()
for suite in "$ROOT/tests/desktop/e2e.mjs" "$ROOT"/tests/desktop/*.e2e.mjs; do
  [ -e "$suite" ] || continue
  name="$(basename "$suite" .mjs)"
  if [ -n "${DESKTOP_SUITES:-}" ] && ! [[ " $DESKTOP_SUITES " == *" ${name%.e2e} "* ]]; then continue; fi
  suites+=("$suite")
done

# One suite on a display of its own (from the lane's range of numbers, so
# lanes starting at once never race for one); its output goes to
# <work>/<name>.log and its status to <work>/<name>.status.
run_suite() {  # suite first-display
  local suite="$1" first="$2" name
  name="$(basename "$suite" .mjs)"
  (
    set +e
    echo "# $name"
    if desktop_start_display "$first" "$((first + 19))" "$WORK/$name.xvfb.log"; then
      (
        desktop_private_folders "$WORK/$name" &&
          desktop_private_bus node "$suite" --binary "$DESKTOP_TEST_BUILD/zelvora" --xwindow "$WORK/xwindow" \
            --xframes "$WORK/xframes" --xtype "$WORK/xtype" --artifacts "$ARTIFACTS"
      )
      echo $? >"$WORK/$name.status"
      desktop_stop_display
    else
      echo 1 >"$WORK/$name.status"
    fi
  ) >"$WORK/$name.log" 2>&1
}

# Each lane takes the next suite not yet taken until none is left.
echo 0 >"$WORK/next"
lane() {  # index
  local first=$((90 + $1 * 20)) index name
  while true; do
    index="$(flock "$WORK/next" bash -c 'i=$(cat "$1"); echo $((i + 1)) >"$1"; echo "$i"' _ "$WORK/next")"
    [ "$index" -lt "${#suites[@]}" ] || break
    name="$(basename "${suites[$index]}" .mjs)"
    run_suite "${suites[$index]}" "$first"
    # Under Xvfb the web view's first frames after a start can come seconds
    # apart, and a suite timing them then fails now and then: a failed suite
    # runs once more, its first output printed above the second, and only a
    # second failure fails the run. DESKTOP_RETRY=0 runs each suite once.
    if [ "${DESKTOP_RETRY:-1}" = 1 ] && [ "$(cat "$WORK/$name.status" 2>/dev/null || echo 1)" != 0 ]; then
      cat "$WORK/$name.log"
      echo "# $name failed; running it once more"
      run_suite "${suites[$index]}" "$first"
    fi
    cat "$WORK/$name.log"
  done
}

pids=()
for ((i = 0; i < LANES; i++)); do
  lane "$i" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

status=0
for suite in "${suites[@]}"; do
  name="$(basename "$suite" .mjs)"
  if [ "$(cat "$WORK/$name.status" 2>/dev/null || echo 1)" != 0 ]; then
    echo "# FAILED: $name"
    status=1
  fi
done
exit $status
