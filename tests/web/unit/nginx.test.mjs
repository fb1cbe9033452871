// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The nginx block the build writes (web/server/nginx.conf.in with the site's policy, beside
// SITE_DIR) in Debian's nginx, on a loopback port with a prefix of its own:
// each file of a small site and of the built site (SITE_DIR) with the type and
// headers web/server/serve.mjs sends, the gzip copies, revalidation, and 404's headers.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { createServer } from "node:net";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { gunzipSync } from "node:zlib";

import { contentSecurityPolicy, serveSite } from "../../../web/server/serve.mjs";
import { copyForAll, folderForAll, openToAll, writeSmallSite } from "./small_site.mjs";

const builtConfig = join(dirname(process.env.SITE_DIR || new URL("../../../build-web/site", import.meta.url).pathname), "nginx.conf");
const config = readFileSync(builtConfig, "utf8");
const timeout = 60_000;

// Made readable by all, for nginx's workers, which run as nobody when the test runs as root;
// so is the copy of the built site they serve.
const root = folderForAll("nginx-test-");
after(() => rmSync(root, { recursive: true }));
const site = join(root, "site");
const files = writeSmallSite(site, { "icon.png": "PNG" });
openToAll(site);
const builtSite = process.env.SITE_DIR && copyForAll(process.env.SITE_DIR, join(root, "built-site"));

function get(url, path, headers = {}) {
  return new Promise((resolve, reject) => {
    const outgoing = request(new URL(path, url), { headers, agent: false }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    outgoing.on("error", reject);
    outgoing.end();
  });
}

async function freePort() {
  const probe = createServer().listen(0, "127.0.0.1");
  await once(probe, "listening");
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

// The server block as a host would install it, with its own root and address, in an
// http block with Debian's nginx.conf settings that bear on it (mime.types, gzip on).
function nginxConfig(prefix, siteDir, port) {
  let serverBlock = config.replace(/^\s*root .*;$/m, `    root ${resolve(siteDir)};`);
  assert.notEqual(serverBlock, config, "the nginx block sets root");
  const listens = /^\s*listen .*;\n/gm;
  assert.match(serverBlock, listens, "the nginx block sets listen");
  serverBlock = serverBlock.replace(listens, "").replace("server {\n", `server {\n    listen 127.0.0.1:${port};\n`);
  const temp = ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"].map((name) => `${name}_temp_path ${prefix}/${name};`);
  return [
    "daemon off;",
    process.getuid() === 0 ? "user nobody nogroup;" : "",
    `pid ${prefix}/nginx.pid;`,
    "error_log stderr;",
    "events {}",
    "http {",
    "include /etc/nginx/mime.types;",
    "default_type application/octet-stream;",
    "gzip on;",
    "access_log off;",
    ...temp,
    serverBlock,
    "}",
  ].join("\n");
}

// Debian installs nginx in /usr/sbin, which a user's PATH does not name.
const nginxEnvironment = { ...process.env, PATH: `${process.env.PATH}:/usr/sbin` };

// Debian's nginx over `siteDir`, answering at the address it resolves to.
async function startNginx(siteDir) {
  const prefix = mkdtempSync(join(root, "prefix-"));
  for (;;) {
    const port = await freePort();
    writeFileSync(join(prefix, "nginx.conf"), nginxConfig(prefix, siteDir, port));
    const nginx = spawn("nginx", ["-p", prefix, "-c", join(prefix, "nginx.conf"), "-e", "stderr"], { env: nginxEnvironment });
    let stderr = "";
    nginx.stderr.on("data", (chunk) => (stderr += chunk));
    const exited = once(nginx, "exit");
    const url = `http://127.0.0.1:${port}/`;
    // Up once it answers; gone if it exits first (another process took the port: try another).
    for (;;) {
      const answered = get(url, "/").then(() => true, () => false);
      const state = await Promise.race([answered, exited.then(() => "exited")]);
      if (state === true) {
        return { url, stop: () => (nginx.kill(), exited) };
      }
      if (state === "exited") {
        assert.match(stderr, /Address already in use/, `nginx did not start: ${stderr}`);
        break;
      }
      await new Promise((resolve) => setImmediate(resolve));
    }
  }
}

// The site's files by request path (the site is one folder), without their precompressed copies.
function sitePaths(siteDir) {
  return readdirSync(siteDir, { withFileTypes: true })
    .filter((entry) => entry.isFile() && !/\.(br|gz)$/.test(entry.name))
    .map((entry) => `/${entry.name}`);
}

function assertSecurityHeaders(response, what) {
  assert.equal(response.headers["content-security-policy"], contentSecurityPolicy, what);
  assert.equal(response.headers["x-content-type-options"], "nosniff", what);
}

for (const [what, siteDir] of [["a small site", site], ["the built site", builtSite]]) {
  describe(`The site's nginx block in Debian's nginx, over ${what}`, { skip: !siteDir && "SITE_DIR is not set" }, () => {
    let nginx;
    let served;
    before(async () => {
      nginx = await startNginx(siteDir);
      served = await serveSite(siteDir);
    });
    after(async () => {
      await nginx?.stop();
      served?.server.close();
    });

    // Each also asked for as the page asks for its programs' files: with its build's id.
    test("each file with the type, policy and caching serve.mjs sends, whatever its query", { timeout }, async () => {
      for (const path of ["/", ...sitePaths(siteDir)].flatMap((path) => [path, `${path}?build=1`])) {
        const [fromNginx, fromServe] = await Promise.all([get(nginx.url, path), get(served.url, path)]);
        assert.equal(fromNginx.status, 200, path);
        assert.notEqual(fromNginx.headers["content-type"], "application/octet-stream", path);
        for (const header of ["content-type", "content-security-policy", "x-content-type-options", "cache-control"]) {
          assert.equal(fromNginx.headers[header], fromServe.headers[header], `${path}: ${header}`);
        }
        assertSecurityHeaders(fromNginx, path);
        assert.deepEqual(fromNginx.body, fromServe.body, path);
      }
    });
  });
}

describe("The site's nginx block in Debian's nginx, what it adds to a file", () => {
  let nginx;
  before(async () => (nginx = await startNginx(site)));
  after(() => nginx?.stop());

  test("the types a module and WebAssembly need", { timeout }, async () => {
    for (const [path, type] of [
      ["/program.wasm", "application/wasm"],
      ["/lib.mjs", "text/javascript; charset=utf-8"],
      ["/app.js", "text/javascript; charset=utf-8"],
      ["/manifest.webmanifest", "application/manifest+json"],
    ]) {
      assert.equal((await get(nginx.url, path)).headers["content-type"], type, path);
    }
  });

  test("the gzip copy for a browser that takes it, with Vary; brotli's is not sent by stock nginx", { timeout }, async () => {
    for (const [acceptEncoding, encoding] of [
      ["gzip, deflate, br", "gzip"],
      ["br", undefined],
      ["identity", undefined],
    ]) {
      const response = await get(nginx.url, "/app.js", { "Accept-Encoding": acceptEncoding });
      assert.equal(response.headers["content-encoding"], encoding, acceptEncoding);
      assert.equal(response.headers.vary, "Accept-Encoding", acceptEncoding);
      assert.equal((encoding ? gunzipSync(response.body) : response.body).toString(), files["app.js"], acceptEncoding);
      assertSecurityHeaders(response, acceptEncoding);
    }
  });

  test("revalidation by ETag: 304 with the headers", { timeout }, async () => {
    const first = await get(nginx.url, "/app.js", { "Accept-Encoding": "gzip" });
    const again = await get(nginx.url, "/app.js", { "Accept-Encoding": "gzip", "If-None-Match": first.headers.etag });
    assert.deepEqual([again.status, again.body.length], [304, 0]);
    assertSecurityHeaders(again, "304");
  });

  test("404 with the headers", { timeout }, async () => {
    const response = await get(nginx.url, "/missing.js");
    assert.equal(response.status, 404);
    assertSecurityHeaders(response, "404");
  });
});
