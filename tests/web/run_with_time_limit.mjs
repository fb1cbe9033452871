// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Runs test files through node's test runner, each in a process of its own, as `node --test`
// does (its report in TAP), and fails a file by its name once it has run for the time limit,
// also one that spins without end: `node --test`'s own flag for that, --test-timeout, is
// newer than Node.js 18.
// Usage: node run_with_time_limit.mjs SECONDS FILE...
import { availableParallelism } from "node:os";
import { run } from "node:test";
import { tap } from "node:test/reporters";

const [limitSeconds, ...files] = process.argv.slice(2);
// Ends once the report has been written: a file stopped at its limit can leave the browser it
// started running with this process's output, which would keep it waiting.
run({ files, timeout: 1000 * Number(limitSeconds), concurrency: Math.max(1, availableParallelism() - 1) })
  .on("test:fail", () => (process.exitCode = 1))
  .compose(tap)
  .on("end", () => process.exit())
  .pipe(process.stdout);
