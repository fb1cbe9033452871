#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# Checks that a release tarball builds: HEAD exported with `git archive`, with no
# git history, outside any repository, configured and built without the tests; the
# manual pages must carry the date of the latest entry of the changelog it writes.
set -euo pipefail

repo=$(git rev-parse --show-toplevel)
workdir=$(mktemp -d "${TMPDIR:-/tmp}/test-tarball.XXXXXX")
trap 'rm -rf "$workdir"' EXIT

git -C "$repo" archive --format=tar --prefix=tuperalomina/ HEAD | tar -x -C "$workdir"
source=$workdir/tuperalomina
# GIT_CEILING_DIRECTORIES keeps git from finding a repository above the folder.
if ! env -u SOURCE_DATE_EPOCH GIT_CEILING_DIRECTORIES="$workdir" \
    cmake -S "$source" -B "$source/build" -DBUILD_TESTING=OFF >"$workdir/configure.log" 2>&1 ||
    ! cmake --build "$source/build" -j "${1:-$(nproc)}" >"$workdir/build.log" 2>&1; then
    tail -n 30 "$workdir"/*.log
    echo "test-tarball: the exported tree does not build" >&2
    exit 1
fi

trailer=$(grep -m1 '^ -- ' "$source/build/changelog")
expected=$(date -u -d "${trailer##*>  }" +%F)
for page in "$source"/build/man/*.6; do
    if ! grep -q "^\.TH [A-Z0-9]* 6 $expected " "$page"; then
        echo "test-tarball: $(basename "$page") is not dated $expected, the changelog's date:" >&2
        grep '^\.TH' "$page" >&2
        exit 1
    fi
done
echo "test-tarball: the exported tree builds, its manual pages dated $expected"
