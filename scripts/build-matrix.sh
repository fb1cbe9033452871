#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Builds the tree, tests included, in each build type with each compiler, warnings
# as errors (the ci preset), each in a folder of its own under MATRIX_DIR; prints
# a table of which built, and fails when any did not. A failed build's log is kept
# there as build.log and its end printed.
# Usage: scripts/build-matrix.sh MATRIX_DIR JOBS
set -euo pipefail
cd "$(dirname "$0")/.."
matrix_dir=$1
jobs=$2
build_types=(Release Debug MinSizeRel)
compilers=(g++ clang++)

declare -A result
failed=0
for compiler in "${compilers[@]}"; do
    for build_type in "${build_types[@]}"; do
        dir=$matrix_dir/$compiler-$build_type
        mkdir -p "$dir"
        echo "build-matrix: $build_type with $compiler in $dir"
        if { cmake --preset ci -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" -DCMAKE_CXX_COMPILER="$compiler" &&
            cmake --build "$dir" -j "$jobs"; } >"$dir/build.log" 2>&1; then
            result[$compiler-$build_type]=pass
        else
            result[$compiler-$build_type]=FAIL
            failed=1
            tail -n 40 "$dir/build.log"
        fi
    done
done

header="| build type |"
rule="|---|"
for compiler in "${compilers[@]}"; do
    header+=" $compiler |"
    rule+="---|"
done
printf '\n%s\n%s\n' "$header" "$rule"
for build_type in "${build_types[@]}"; do
    row="| $build_type |"
    for compiler in "${compilers[@]}"; do
        row+=" ${result[$compiler-$build_type]} |"
    done
    echo "$row"
done
exit $failed
