#!/usr/bin/env bash
# bench-desktop-memory as on a person's desktop: on an X server of its own
# (tests/support/with-xvfb) with a window manager (openbox) and a tray host
# (trayer, bottom right), so the tray takes the desktop's icon and the
# balloons are the ones Qt draws beside it. The benchmark is told to expect
# the tray (--tray) and fails when the tray never took the icon.
#
#   benchmarks/desktop-memory-tray.sh [--calls N] [--mark M] [--every K] [--close]
#
# after a build with -DRINGVALE_BENCHMARKS=ON. Environment: BUILD (build
# folder, default build).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build}
if [ -z "${RINGVALE_BENCH_ON_SCREEN:-}" ]; then
    exec env RINGVALE_BENCH_ON_SCREEN=1 "$here/tests/support/with-xvfb" -screen 0 1280x1024x24 -- "$0" "$@"
fi
for tool in openbox trayer xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/bootstrap installs it)" >&2; exit 1; }
done

wm=
tray=
trap 'kill $wm $tray 2>/dev/null || true' EXIT
# Looks again every 0.1 s, for 15 s at most.
wait_for() {
    local tries
    for ((tries = 0; tries < 150; tries++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# The tray's panel is up once it has set up (a window manager that came up a
# moment before may leave it unmanaged: the tray works all the same).
tray_up() { xwininfo -root -tree 2>/dev/null | grep -q '("panel" "trayer")'; }

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
wait_for wm_up || { echo "openbox did not start" >&2; exit 1; }
trayer --edge bottom --align right --widthtype request --heighttype pixel --height 24 >/dev/null 2>&1 &
tray=$!
wait_for tray_up || { echo "trayer did not start" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$build/benchmarks/bench-desktop-memory" --tray "$@"
