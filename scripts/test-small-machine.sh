#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# `make test` as on a small machine: held to two cores (CORES, 0,1 by default), RUNS
# times (3) quiet, then as often with two processes that spin on the same cores
# (LOADS="quiet busy" chooses); prints each run's result and time, what failed in a
# failed run, and at the end the count of runs and of failures. Arguments go on to
# make (BUILD_DIR=..., ...). The suite 20 times in a row on two busy cores, to find a
# limit that a slow machine reaches: RUNS=20 LOADS=busy scripts/test-small-machine.sh
set -uo pipefail

cores=${CORES:-0,1}
runs=${RUNS:-3}
log_dir=$(mktemp -d "${TMPDIR:-/tmp}/test-small-machine.XXXXXX")
spinners=()
stop_spinners() {
    for pid in "${spinners[@]}"; do
        kill "$pid" 2>/dev/null
    done
    spinners=()
}
trap stop_spinners EXIT

# Builds first, on every core, so that the runs time the tests alone.
make build web "$@" >"$log_dir/build.log" 2>&1 || { tail -n 30 "$log_dir/build.log"; exit 1; }

failed=0 total=0 failures=0
for load in ${LOADS:-quiet busy}; do
    if [ "$load" = busy ]; then
        for _ in 1 2; do
            taskset -c "$cores" sh -c 'while :; do :; done' &
            spinners+=($!)
        done
    fi
    for run in $(seq "$runs"); do
        log=$log_dir/$load-$run.log
        start=$(date +%s)
        if taskset -c "$cores" make test JOBS=2 "$@" >"$log" 2>&1; then
            result=passed
        else
            result="FAILED (see $log)"
            failed=1
            failures=$((failures + 1))
        fi
        total=$((total + 1))
        echo "test-small-machine: make test on cores $cores, $load, run $run: $result in $(($(date +%s) - start)) s"
        # What failed: CTest's list, the page's failed parts, and node's failed tests by name.
        [ "$result" = passed ] || grep -aE '^\s+[0-9]+ - .* \((Failed|Timeout)\)$|^test-web: failed|^\s*not ok [0-9]+ - ' "$log" |
            sed 's/^/    /'
    done
    stop_spinners
done
echo "test-small-machine: $total runs, $failures failed"
exit $failed
