// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// `make serve` over a small site, as a user runs it: whatever signal make gets,
// sent to make alone or to its whole job as the terminal's keys send them, the
// server ends with make, and make says nothing of its own.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { writeSmallSite } from "./small_site.mjs";

const timeout = 60_000;
const checkout = new URL("../../..", import.meta.url).pathname;
const root = mkdtempSync(join(tmpdir(), "make-serve-test-"));
after(() => rmSync(root, { recursive: true }));
writeSmallSite(join(root, "site"));

// None of the make that may run the tests is passed on.
const environment = { ...process.env };
for (const name of ["MAKEFLAGS", "MFLAGS", "MAKELEVEL"]) {
  delete environment[name];
}

const jobGone = (job) => {
  try {
    process.kill(-job.pid, 0);
    return false;
  } catch {
    return true;
  }
};

for (const [what, signal, toJob] of [
  ["SIGINT to make", "SIGINT", false],
  ["SIGHUP to make", "SIGHUP", false],
  ["SIGTERM to make", "SIGTERM", false],
  ["SIGQUIT to make", "SIGQUIT", false],
  ["SIGKILL to make", "SIGKILL", false],
  ["SIGUSR2 to make, which it does not handle", "SIGUSR2", false],
  ["SIGINT to the job, as Ctrl+C sends it", "SIGINT", true],
  ["SIGHUP to the job, as a closed terminal sends it", "SIGHUP", true],
]) {
  test(`make serve ends with its server, quietly, at ${what}`, { timeout }, async () => {
    // The site is there: the recipe alone is run, not the build of the site (-o web).
    const job = spawn(
      "make",
      ["--no-print-directory", "-C", checkout, "-o", "web", "serve", `SITE_DIR=${join(root, "site")}`, "SERVE_PORT=0"],
      { env: environment, detached: true },
    );
    let output = "";
    job.stderr.on("data", (chunk) => (output += chunk));
    const exited = once(job, "exit");
    for await (const chunk of job.stdout) {
      output += chunk;
      if (/ at http:\S+ /.test(output)) {
        break;
      }
    }
    job.stdout.on("data", (chunk) => (output += chunk));
    const url = output.match(/ at (http:\S+) /)?.[1];
    assert.ok(url, `make serve serves: ${output} (exit ${job.exitCode}, ${job.signalCode})`);
    assert.equal((await fetch(url)).status, 200);
    process.kill(toJob ? -job.pid : job.pid, signal);
    await exited;
    while (!jobGone(job)) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.doesNotMatch(output, /make: \*\*\*/);
  });
}
