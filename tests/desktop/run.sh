#!/usr/bin/env bash
# Desktop end-to-end tests: builds a test build of the program with WebDriver
# automation compiled in (the production build never has it), then drives the
# real window under Xvfb and a private D-Bus session.
#   tests/desktop/run.sh <build-dir>
#   DESKTOP_SUITES="finance settings" tests/desktop/run.sh <build-dir>   (only those suites)
# Screenshots are kept under <build-dir>/artifacts/ (desktop-main.png, and the
# login and main screens as desktop-login.png and desktop-main-screen.png).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-build}"
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
BUILD="${BUILD%/}"
ARTIFACTS="$BUILD/artifacts"
source "$ROOT/tests/desktop/session.sh"

desktop_build_automation "$BUILD"
desktop_workdir zelvora-desktop

cc -O1 -o "$WORK/xwindow" "$ROOT/tests/desktop/xwindow.c" $(pkg-config --cflags --libs x11)
cc -O1 -o "$WORK/xframes" "$ROOT/tests/desktop/xframes.c" $(pkg-config --cflags --libs x11)
cc -O1 -o "$WORK/xtype" "$ROOT/tests/desktop/xtype.c" $(pkg-config --cflags --libs x11 xtst)
desktop_start_display 90 140 "$WORK/xvfb.log"

# Every suite gets its own bus and folders, so no instance or data of one is
# seen by the next.
status=0
for suite in "$ROOT/tests/desktop/e2e.mjs" "$ROOT"/tests/desktop/*.e2e.mjs; do
  [ -e "$suite" ] || continue
  name="$(basename "$suite" .mjs)"
  if [ -n "${DESKTOP_SUITES:-}" ] && ! [[ " $DESKTOP_SUITES " == *" ${name%.e2e} "* ]]; then continue; fi
  echo "# $name"
  (
    desktop_private_folders "$WORK/$name" &&
      desktop_private_bus node "$suite" --binary "$DESKTOP_TEST_BUILD/zelvora" --xwindow "$WORK/xwindow" \
        --xframes "$WORK/xframes" --xtype "$WORK/xtype" --artifacts "$ARTIFACTS"
  ) || status=1
done
exit $status
