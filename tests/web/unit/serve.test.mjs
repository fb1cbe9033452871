// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The local server, on a small site of its own: what it serves, what it
// refuses, the precompressed copies, validators and the busy port.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from "node:zlib";

import { contentSecurityPolicy, serveSite } from "../../../web/serve.mjs";

const serveScript = new URL("../../../web/serve.mjs", import.meta.url).pathname;
const indexHtml = new URL("../../../web/index.html", import.meta.url).pathname;

// root/site is served; root/secret.js lies beside it, where no request may reach.
const root = mkdtempSync(join(tmpdir(), "serve-test-"));
const site = join(root, "site");
const files = {
  "index.html": "<!DOCTYPE html><title>t</title>",
  "app.js": "console.log('app');".repeat(20),
  "lib.mjs": "export {};",
  "style.css": "body{}",
  "program.wasm": "\0asm",
  "font.woff2": "wOF2",
  "icon.svg": "<svg/>",
  "manifest.webmanifest": "{}",
  "sub/index.html": "<p>sub</p>",
  "notes.txt": "no type",
};
mkdirSync(join(site, "sub"), { recursive: true });
for (const [name, content] of Object.entries(files)) {
  writeFileSync(join(site, name), content);
}
writeFileSync(join(site, "app.js.gz"), gzipSync(files["app.js"]));
writeFileSync(join(site, "app.js.br"), brotliCompressSync(files["app.js"]));
writeFileSync(join(root, "secret.js"), "secret");
after(() => rmSync(root, { recursive: true }));

// One raw request: the path goes out exactly as given, with no client-side normalising.
function fetchRaw(url, path, { method = "GET", headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const outgoing = request(new URL(url), { method, path, headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    outgoing.on("error", reject);
    outgoing.end();
  });
}

// The site named as given and with a trailing slash: both serve the same.
for (const siteDir of [site, `${site}/`]) {
  describe(`serving ${siteDir === site ? "a site folder" : "a site folder named with a trailing slash"}`, () => {
    let served;
    const get = async (path, options) => fetchRaw((served ??= await serveSite(siteDir)).url, path, options);
    after(() => served?.server.close());

    test("each file with its type; a folder's index.html", async () => {
      for (const [path, type, name] of [
        ["/", "text/html; charset=utf-8", "index.html"],
        ["/index.html", "text/html; charset=utf-8", "index.html"],
        ["/sub/", "text/html; charset=utf-8", "sub/index.html"],
        ["/app.js", "text/javascript; charset=utf-8", "app.js"],
        ["/lib.mjs", "text/javascript; charset=utf-8", "lib.mjs"],
        ["/style.css", "text/css; charset=utf-8", "style.css"],
        ["/program.wasm", "application/wasm", "program.wasm"],
        ["/font.woff2", "font/woff2", "font.woff2"],
        ["/icon.svg", "image/svg+xml", "icon.svg"],
        ["/manifest.webmanifest", "application/manifest+json", "manifest.webmanifest"],
      ]) {
        const response = await get(path);
        assert.deepEqual([response.status, response.headers["content-type"], response.body.toString()], [200, type, files[name]], path);
        assert.equal(response.headers["content-security-policy"], contentSecurityPolicy, path);
      }
    });

    test("404 for what is not a file of the site, however the path is written", async () => {
      for (const path of [
        "/missing.js", "/notes.txt", "/sub", "/app.js.gz",
        "/../secret.js", "/sub/../../secret.js", "/..%2fsecret.js", "/%2e%2e/secret.js", "/%2e%2e%2fsecret.js",
        "/sub/..%2f..%2fsecret.js", "/..%5csecret.js", "/%E0%A4%A", "/site/../../secret.js",
      ]) {
        const response = await get(path);
        assert.equal(response.status, 404, path);
        assert.doesNotMatch(response.body.toString(), /secret/, path);
      }
    });

    test("HEAD gives the headers of GET and no body; other methods get 405", async () => {
      const head = await get("/app.js", { method: "HEAD" });
      assert.deepEqual([head.status, head.headers["content-length"], head.body.length], [200, String(files["app.js"].length), 0]);
      for (const method of ["POST", "PUT", "DELETE", "OPTIONS"]) {
        const response = await get("/app.js", { method });
        assert.deepEqual([response.status, response.headers.allow], [405, "GET, HEAD"], method);
      }
    });

    test("the precompressed copy the browser accepts, best first, each with its own validator", async () => {
      const etags = new Set();
      for (const [acceptEncoding, encoding, decode] of [
        ["gzip, deflate, br", "br", brotliDecompressSync],
        ["br;q=0, gzip", "gzip", gunzipSync],
        ["gzip;q=0.5", "gzip", gunzipSync],
        ["identity", undefined, (body) => body],
        [undefined, undefined, (body) => body],
      ]) {
        const response = await get("/app.js", { headers: acceptEncoding ? { "Accept-Encoding": acceptEncoding } : {} });
        assert.equal(response.headers["content-encoding"], encoding, acceptEncoding);
        assert.equal(response.headers.vary, "Accept-Encoding");
        assert.equal(decode(response.body).toString(), files["app.js"], acceptEncoding);
        etags.add(response.headers.etag);
      }
      assert.equal(etags.size, 3, "one validator per encoding");
      const plain = await get("/style.css", { headers: { "Accept-Encoding": "br" } });
      assert.deepEqual([plain.headers["content-encoding"], plain.body.toString()], [undefined, files["style.css"]]);
    });

    test("a copy the browser has is confirmed with 304 and no body", async () => {
      const first = await get("/app.js", { headers: { "Accept-Encoding": "br" } });
      const again = await get("/app.js", { headers: { "Accept-Encoding": "br", "If-None-Match": first.headers.etag } });
      assert.deepEqual([again.status, again.body.length, again.headers.etag], [304, 0, first.headers.etag]);
      const otherCopy = await get("/app.js", { headers: { "Accept-Encoding": "gzip", "If-None-Match": first.headers.etag } });
      assert.equal(otherCopy.status, 200, "the gzip copy is another file than the brotli one");
    });
  });
}

test("the header's policy is the page's own, and forbids framing", () => {
  const meta = readFileSync(indexHtml, "utf8").match(/http-equiv="Content-Security-Policy" content="([^"]*)"/)[1];
  assert.equal(contentSecurityPolicy, `${meta}; frame-ancestors 'none'`);
});

test("on a busy port the command says so in one line and exits with 1", async () => {
  const { server } = await serveSite(site);
  const { port } = server.address();
  const child = spawn(process.execPath, [serveScript, site, String(port)]);
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const code = await new Promise((resolve) => child.on("exit", resolve));
  server.close();
  assert.equal(code, 1);
  assert.match(stderr, new RegExp(`^Port ${port} is in use: .*\\n$`));
});
