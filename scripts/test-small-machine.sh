#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# `make test` as on a small machine: held to two cores (CORES, 0,1 by default), RUNS
# times (3) quiet, then as often with two processes that spin on the same cores
# (LOADS="quiet busy" chooses); prints each run's result and time. Arguments go on
# to make (BUILD_DIR=..., ...).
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

failed=0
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
        fi
        echo "test-small-machine: make test on cores $cores, $load, run $run: $result in $(($(date +%s) - start)) s"
    done
    stop_spinners
done
exit $failed
