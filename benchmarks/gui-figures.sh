#!/usr/bin/env bash
# The desktop's responsiveness figures, from the tests that bound them: the
# longest time the GUI thread was kept from its event loop (GuiStallProbe,
# run-queue waits taken off) in the start-up beside a slow systemd, the
# service's install, the properties window's OK and a search listing 100,000
# calls; and how soon the X server shows the real program's first window
# (under Xvfb). Each test runs RUNS times, one at a time; min, median and
# max of what it recorded, with the 1-minute load average before and after.
# "a-b" is property a less property b of the same run: the first window's
# time less the time the program's main thread waited for a processor.
# Not part of the tests or CI: the tests only hold a loaded machine's bound.
#
#   benchmarks/gui-figures.sh            (after `make build`)
#
# Environment: BUILD (build folder, default build), RUNS (default 7), ONLY
# (run only the cases whose test name holds this text).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$here/build}
runs=${RUNS:-7}
only=${ONLY:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# program, test, property, and "xvfb" for a real X server.
cases=(
    "desktop_shell GuiNeverWaits.StartingBesideAServiceUnderSystemdThatAnswersSlowly longest_stall_ms -"
    "desktop_shell GuiNeverWaits.InstallingTheServiceWithASlowSystemctl longest_stall_ms -"
    "desktop_shell GuiNeverWaits.ThePropertiesWindowsOkSwitchingToTheServiceWithASlowSystemctl longest_stall_ms -"
    "desktop_calls frmSearchTest.ASearchOverAHundredThousandCallsKeepsTheWindowLive longest_stall_ms -"
    "e2e DesktopFirstWindow.TheMainWindowIsShownWithinASecondOfTheStart first_run_window_ms xvfb"
    "e2e DesktopFirstWindow.TheMainWindowIsShownWithinASecondOfTheStart first_run_window_ms-first_run_window_ms_waited xvfb"
    "e2e DesktopFirstWindow.TheMainWindowIsShownWithinASecondOfTheStart first_window_ms xvfb"
    "e2e DesktopFirstWindow.TheMainWindowIsShownWithinASecondOfTheStart first_window_ms-first_window_ms_waited xvfb"
)

load() { cut -d' ' -f1 /proc/loadavg; }

# The value of the property (or of "a-b") in a GoogleTest XML report.
property() {
    python3 - "$1" "$2" <<'EOF'
import sys
import xml.etree.ElementTree as tree
def value(name):
    for case in tree.parse(sys.argv[1]).iter("testcase"):
        found = case.get(name)
        for prop in case.iter("property"):
            if prop.get("name") == name:
                found = prop.get("value")
        if found is not None:
            return int(found)
    return None
values = [value(name) for name in sys.argv[2].split("-")]
if None not in values:
    print(values[0] - sum(values[1:]))
EOF
}

summary() {
    python3 -c '
import statistics, sys
values = sorted(int(v) for v in sys.argv[1:])
print(f"{min(values)} / {statistics.median(values):g} / {max(values)}")' "$@"
}

printf '%-92s %5s  %-22s %s\n' "case" "runs" "min / median / max ms" "load before - after"
declare -A done_runs
for entry in "${cases[@]}"; do
    read -r program test prop display <<<"$entry"
    [[ "$test" == *"$only"* ]] || continue
    key="$program $test"
    # Both first-window figures come from one run of their test.
    if [ -z "${done_runs[$key]:-}" ]; then
        loadBefore=$(load)
        for ((run = 1; run <= runs; run++)); do
            report="$work/${program}-${test}-${run}.xml"
            command=("$build/tests/test_$program" "--gtest_filter=$test" "--gtest_output=xml:$report")
            if [ "$display" = xvfb ]; then
                QT_QPA_PLATFORM=xcb "$here/tests/support/with-xvfb" -screen 0 1280x1024x24 -- "${command[@]}" >/dev/null 2>&1 \
                    || echo "run $run of $test failed" >&2
            else
                QT_QPA_PLATFORM=offscreen "${command[@]}" >/dev/null 2>&1 || echo "run $run of $test failed" >&2
            fi
        done
        done_runs[$key]="$loadBefore - $(load)"
    fi
    values=()
    for ((run = 1; run <= runs; run++)); do
        report="$work/${program}-${test}-${run}.xml"
        [ -f "$report" ] && values+=($(property "$report" "$prop"))
    done
    if [ ${#values[@]} -eq 0 ]; then
        printf '%-92s %5s  %-22s %s\n' "$test $prop" 0 "-" "${done_runs[$key]}"
        continue
    fi
    printf '%-92s %5s  %-22s %s\n' "$test $prop" "${#values[@]}" "$(summary "${values[@]}")" "${done_runs[$key]}"
done
