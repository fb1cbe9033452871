// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The local server's validators when a precompressed copy looks like its file
// (same size, same time), and ports that only begin or end as numbers.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { serveSite } from "../../../web/server/serve.mjs";

const serveScript = new URL("../../../web/server/serve.mjs", import.meta.url).pathname;
const timeout = 60_000;

const site = mkdtempSync(join(tmpdir(), "serve-copies-test-"));
after(() => rmSync(site, { recursive: true }));

function get(url, path, headers) {
  return new Promise((resolve, reject) => {
    request(new URL(path, url), { headers, agent: false }, (response) => {
      response.resume();
      response.on("end", () => resolve(response));
    })
      .on("error", reject)
      .end();
  });
}

test("a gzip copy of the same size and time as its file has an ETag of its own", { timeout }, async () => {
  // A cache that holds both answers must not take one for the other on revalidation.
  writeFileSync(join(site, "same.js"), "x".repeat(64));
  writeFileSync(join(site, "same.js.gz"), "y".repeat(64));
  const time = new Date("2026-01-01T00:00:00Z");
  utimesSync(join(site, "same.js"), time, time);
  utimesSync(join(site, "same.js.gz"), time, time);
  const { server, url } = await serveSite(site);
  try {
    const plain = await get(url, "/same.js", { "Accept-Encoding": "identity" });
    const gzip = await get(url, "/same.js", { "Accept-Encoding": "gzip" });
    assert.equal(gzip.headers["content-encoding"], "gzip");
    assert.equal(plain.headers["content-encoding"], undefined);
    assert.notEqual(gzip.headers.etag, plain.headers.etag);
  } finally {
    server.close();
  }
});

test("a port that only begins or ends with a number is refused in one line naming it", { timeout }, async () => {
  for (const port of ["8000x", "x8000", "80 80"]) {
    const child = spawn(process.execPath, [serveScript, site, port], { stdio: ["ignore", "pipe", "pipe"] });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    child.stdout.on("data", () => child.kill());
    const [code] = await once(child, "exit");
    assert.equal(code, 2, `${port}: ${stderr}`);
    assert.match(stderr, /^[^\n]+\n$/, `${port}: one line`);
    assert.ok(stderr.includes(`"${port}"`), `${port}: ${stderr}`);
  }
});
