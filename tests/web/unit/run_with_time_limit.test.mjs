// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The test runner with a time limit: a file that hangs fails by its name, and the
// runner ends even when that file has left a child holding the runner's output.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

const runner = new URL("../run_with_time_limit.mjs", import.meta.url).pathname;
const hangingFile = new URL("fixtures/hangs_with_a_child.mjs", import.meta.url).pathname;
const directory = mkdtempSync(join(tmpdir(), "time-limit-test-"));
const childPidFile = join(directory, "child.pid");
after(() => {
  try {
    process.kill(Number(readFileSync(childPidFile, "utf8")));
  } catch {
    // the child never started, or has gone
  }
  rmSync(directory, { recursive: true });
});

test("a file that hangs fails by its name at the limit, and the runner ends", { timeout: 60_000 }, async () => {
  // As make runs it: not as a file of this test run, which node marks in the environment.
  const environment = { ...process.env };
  delete environment.NODE_TEST_CONTEXT;
  const run = spawn(process.execPath, [runner, "2", hangingFile], {
    env: { ...environment, CHILD_PID_FILE: childPidFile },
    stdio: ["ignore", "pipe", "inherit"],
  });
  let report = "";
  run.stdout.on("data", (chunk) => (report += chunk));
  const [exitCode] = await once(run, "exit");
  assert.equal(exitCode, 1);
  assert.match(report, /hangs_with_a_child\.mjs/);
  assert.match(report, /timed out after 2000ms/);
});
