// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The local server's validators when a precompressed copy looks like its file
// (same size, same time), the words of a 404, a site inside a folder whose name
// starts with a dot, loopback alone, and the command's arguments: ports
// that only begin or end as numbers, the ports just inside and outside the range,
// and none at all.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { networkInterfaces, tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { serveSite } from "../../../web/server/serve.mjs";
import { runServeCommand } from "./serve_command.mjs";

const timeout = 60_000;

const site = mkdtempSync(join(tmpdir(), "serve-copies-test-"));
after(() => rmSync(site, { recursive: true }));

function get(url, path, headers) {
  return new Promise((resolve, reject) => {
    request(new URL(path, url), { headers, agent: false }, (response) => {
      let body = "";
      response.on("data", (chunk) => (body += chunk));
      response.on("end", () => resolve(Object.assign(response, { body })));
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

test("a file that is not there is a 404 that says so", { timeout }, async () => {
  const { server, url } = await serveSite(site);
  try {
    const missing = await get(url, "/missing.js", {});
    assert.equal(missing.statusCode, 404);
    assert.equal(missing.body, "Not Found\n");
  } finally {
    server.close();
  }
});

test("a site inside a folder whose name starts with a dot is served", { timeout }, async () => {
  const dotted = join(site, ".cache", "site");
  mkdirSync(dotted, { recursive: true });
  writeFileSync(join(dotted, "index.html"), "<p>dotted</p>");
  const { server, url } = await serveSite(dotted);
  try {
    const answer = await get(url, "/index.html", {});
    assert.equal(answer.statusCode, 200);
    assert.equal(answer.body, "<p>dotted</p>");
  } finally {
    server.close();
  }
});

test("the server answers on loopback alone, not at the host's other addresses", { timeout }, async (t) => {
  const other = Object.values(networkInterfaces()).flat().find((address) => address.family === "IPv4" && !address.internal);
  if (!other) {
    t.skip("this host has no address but loopback");
    return;
  }
  const { server, url } = await serveSite(site);
  try {
    await assert.rejects(get(`http://${other.address}:${new URL(url).port}/`, "/", {}), { code: "ECONNREFUSED" });
  } finally {
    server.close();
  }
});


test("a port outside 0 to 65535, or one that only begins or ends with a number, is a usage error naming it", { timeout }, async () => {
  for (const port of ["8000x", "x8000", "80 80", "65536", "70000"]) {
    const { code, stderr } = await runServeCommand([site, port]);
    assert.equal(code, 2, `${port}: ${stderr}`);
    assert.match(stderr, /^[^\n]+\n$/, `${port}: one line`);
    assert.ok(stderr.includes(`"${port}"`), `${port}: ${stderr}`);
  }
});

test("65535, the highest port, is served", { timeout }, async () => {
  const { stdout, stderr } = await runServeCommand([site, "65535"]);
  // Another program may hold it; then the refusal says so.
  assert.ok(stdout.includes("http://127.0.0.1:65535/") || /^Port 65535 is in use/.test(stderr), stdout + stderr);
});

test("no site folder is a usage error that says what to give", { timeout }, async () => {
  const { code, stderr } = await runServeCommand([]);
  assert.equal(code, 2);
  assert.equal(stderr, "usage: node web/server/serve.mjs SITE_DIR [PORT]\n");
});
