#!/bin/bash
# SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
# SPDX-License-Identifier: MIT
# The page's tests: its own modules once, in Node.js, then the browser tests in
# each engine of BROWSER_ENGINES (Debian's Chromium and Firefox ESR, WebKitGTK),
# against the site in SITE_DIR and the native build's programs in BIN_DIR, which
# give the reference answers and samples. A test file fails by its name after its
# time limit in seconds: UNIT_TEST_LIMIT_S (60) for a module's, BROWSER_TEST_LIMIT_S
# (600) for a browser test's; each takes a tenth of it or less on a busy machine of two cores.
# Usage: scripts/test-web.sh SITE_DIR BIN_DIR
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
export SITE_DIR=${1:?usage: test-web.sh SITE_DIR BIN_DIR}
bin_dir=${2:?usage: test-web.sh SITE_DIR BIN_DIR}

# Every part runs whichever fails before it; the last line names those that failed.
failed=()
node tests/web/run_with_time_limit.mjs "${UNIT_TEST_LIMIT_S:-60}" tests/web/unit/*.test.mjs ||
    failed+=("the page's modules in Node.js")
for engine in ${BROWSER_ENGINES:-chromium firefox webkit}; do
    echo "Browser tests in $engine"
    BIN_DIR=$bin_dir BROWSER=$engine node tests/web/run_with_time_limit.mjs "${BROWSER_TEST_LIMIT_S:-600}" \
        tests/web/*.test.mjs || failed+=("the browser tests in $engine")
done
[ ${#failed[@]} -eq 0 ] || { (IFS=,; echo "test-web: failed: ${failed[*]}" | sed 's/,/, /g') >&2; exit 1; }
