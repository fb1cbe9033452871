// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The test runner with a time limit: a file that hangs fails by its name, the
// runner ends even when that file has left a child holding the runner's output, and
// it runs as many files at once as node --test does.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { availableParallelism, tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

const runner = new URL("../run_with_time_limit.mjs", import.meta.url).pathname;
const hangingFile = new URL("fixtures/hangs_with_a_child.mjs", import.meta.url).pathname;
const placeHolder = new URL("fixtures/holds_a_place.mjs", import.meta.url).pathname;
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

// The runner's exit code and report, run as make runs it: not as a file of this test run, which
// node marks in the environment.
async function runFiles(limitSeconds, files, environment) {
  const outside = { ...process.env, ...environment };
  delete outside.NODE_TEST_CONTEXT;
  const run = spawn(process.execPath, [runner, String(limitSeconds), ...files], {
    env: outside,
    stdio: ["ignore", "pipe", "inherit"],
  });
  let report = "";
  run.stdout.on("data", (chunk) => (report += chunk));
  const [exitCode] = await once(run, "exit");
  return { exitCode, report };
}

test("a file that hangs fails by its name at the limit, and the runner ends", { timeout: 60_000 }, async () => {
  const { exitCode, report } = await runFiles(2, [hangingFile], { CHILD_PID_FILE: childPidFile });
  assert.equal(exitCode, 1);
  assert.match(report, /hangs_with_a_child\.mjs/);
  assert.match(report, /timed out after 2000ms/);
});

test("files run side by side, one fewer than the cores (at least one), and no more", { timeout: 60_000 }, async () => {
  // Each file holds one of these places until the limit stops it: a file past them finds none free.
  const places = Math.max(1, availableParallelism() - 1);
  const met = join(directory, "met");
  mkdirSync(met);
  const files = Array.from({ length: places + 1 }, (_, i) => {
    const file = join(directory, `holds_a_place_${i}.mjs`);
    copyFileSync(placeHolder, file);
    return file;
  });
  // Time for that many Node.js processes to start on a busy machine, and no more: the run takes two of it.
  const limitSeconds = 2 + places / 2;
  const { report } = await runFiles(limitSeconds, files, { PLACES: String(places), PLACES_NAME: directory, MET_DIR: met });
  assert.doesNotMatch(report, /more files ran at once/);
  // The last one, on its own, meets only itself, and only when there is one place.
  assert.ok(readdirSync(met).length >= places, "the first files all held their places at once");
});
