// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The local server, on a small site of its own: what it serves, what it
// refuses, the precompressed copies, validators, its headers on every answer,
// files that fail or shrink under it, dropped downloads, the answers Node.js gives
// itself, a slowloris, and how the command starts and refuses.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import fs, {
  chmodSync, mkdirSync, mkdtempSync, readdirSync, realpathSync, rmSync, symlinkSync, truncateSync, unlinkSync,
  utimesSync, writeFileSync,
} from "node:fs";
import { request } from "node:http";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, describe, test } from "node:test";
import { brotliDecompressSync, gunzipSync } from "node:zlib";

import { contentSecurityPolicy, serveSite } from "../../../web/server/serve.mjs";
import { runServeCommand } from "./serve_command.mjs";
import { writeSmallSite } from "./small_site.mjs";

const serveScript = new URL("../../../web/server/serve.mjs", import.meta.url).pathname;
// Generous for a busy machine of two cores; every test fails by name past it.
const timeout = 60_000;

// root/site is served. Beside it, where no request may reach: root/secret.js, a
// sibling folder whose name starts with the site's, and what the site's links point at.
const root = mkdtempSync(join(tmpdir(), "serve-test-"));
const site = join(root, "site");
const files = writeSmallSite(site, { "sub/index.html": "<p>sub</p>", "notes.txt": "no type" });
writeFileSync(join(root, "secret.js"), "secret");
mkdirSync(join(root, "site-x"));
writeFileSync(join(root, "site-x", "f.html"), "secret of the sibling");
symlinkSync(join(root, "secret.js"), join(site, "leak.js"));
symlinkSync(join(root, "site-x"), join(site, "linked"));
symlinkSync("app.js", join(site, "alias.js"));
after(() => rmSync(root, { recursive: true }));

// One raw request on a connection of its own: the path goes out exactly as given, with no client-side normalising.
function fetchRaw(url, path, { method = "GET", headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const outgoing = request(new URL(url), { method, path, headers, agent: false }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    outgoing.on("error", reject);
    outgoing.end();
  });
}

// Writes `text` on a connection of its own and gives all it read until the server closed it.
async function exchangeRaw(url, text) {
  const socket = connect(Number(new URL(url).port), "127.0.0.1");
  socket.on("error", () => {});
  socket.write(text);
  const chunks = [];
  socket.on("data", (chunk) => chunks.push(chunk));
  await once(socket, "close");
  return Buffer.concat(chunks).toString("latin1");
}

// The status and headers of the first answer in `text`, an exchange as read off the connection.
function parseHead(text) {
  const [statusLine, ...lines] = text.slice(0, text.indexOf("\r\n\r\n")).split("\r\n");
  const headers = Object.fromEntries(lines.map((line) => line.split(/: (.*)/s, 2)).map(([name, value]) => [name.toLowerCase(), value]));
  return { status: Number(statusLine.split(" ")[1]), headers, bodyStart: text.indexOf("\r\n\r\n") + 4 };
}

function assertSecurityHeaders(response, what) {
  assert.equal(response.headers["content-security-policy"], contentSecurityPolicy, what);
  assert.equal(response.headers["x-content-type-options"], "nosniff", what);
}

// The site named as given and with a trailing slash: both serve the same.
for (const siteDir of [site, `${site}/`]) {
  describe(`serving ${siteDir === site ? "a site folder" : "a site folder named with a trailing slash"}`, () => {
    let served;
    const get = async (path, options) => fetchRaw((served ??= await serveSite(siteDir)).url, path, options);
    after(() => served?.server.close());

    test("each file with its type; a folder's index.html; a link inside the site", { timeout }, async () => {
      for (const [path, type, name] of [
        ["/", "text/html; charset=utf-8", "index.html"],
        ["/index.html", "text/html; charset=utf-8", "index.html"],
        ["/sub/", "text/html; charset=utf-8", "sub/index.html"],
        ["/app.js", "text/javascript; charset=utf-8", "app.js"],
        ["/alias.js", "text/javascript; charset=utf-8", "app.js"],
        ["/lib.mjs", "text/javascript; charset=utf-8", "lib.mjs"],
        ["/style.css", "text/css; charset=utf-8", "style.css"],
        ["/program.wasm", "application/wasm", "program.wasm"],
        // As the page asks for its programs' files: with its build's id.
        ["/app.js?build=1", "text/javascript; charset=utf-8", "app.js"],
        ["/program.wasm?build=1", "application/wasm", "program.wasm"],
        ["/font.woff2", "font/woff2", "font.woff2"],
        ["/icon.svg", "image/svg+xml", "icon.svg"],
        ["/manifest.webmanifest", "application/manifest+json", "manifest.webmanifest"],
      ]) {
        const response = await get(path);
        assert.deepEqual([response.status, response.headers["content-type"], response.body.toString()], [200, type, files[name]], path);
        assertSecurityHeaders(response, path);
      }
    });

    test("404 for what is not a file of the site, however the path is written or wherever its links lead", { timeout }, async () => {
      for (const path of [
        "/missing.js", "/notes.txt", "/sub", "/app.js.gz",
        "/../secret.js", "/sub/../../secret.js", "/..%2fsecret.js", "/%2e%2e/secret.js", "/%2e%2e%2fsecret.js",
        "/sub/..%2f..%2fsecret.js", "/..%5csecret.js", "/%E0%A4%A", "/site/../../secret.js", "/app.js%00.html",
        // A sibling folder whose name starts with the site folder's.
        "/..%2fsite-x/f.html", "/%2e%2e%2fsite-x%2ff.html", "/sub/..%2F..%2Fsite-x/f.html",
        // Links in the site that lead out of it: to a file, through a folder.
        "/leak.js", "/linked/f.html",
      ]) {
        const response = await get(path);
        assert.equal(response.status, 404, path);
        assert.doesNotMatch(response.body.toString(), /secret/, path);
        assertSecurityHeaders(response, path);
      }
    });

    test("HEAD gives the headers of GET and no body; other methods get 405", { timeout }, async () => {
      const head = await get("/app.js", { method: "HEAD" });
      assert.deepEqual([head.status, head.headers["content-length"], head.body.length], [200, String(files["app.js"].length), 0]);
      for (const method of ["POST", "PUT", "DELETE", "OPTIONS"]) {
        const response = await get("/app.js", { method });
        assert.deepEqual([response.status, response.headers.allow], [405, "GET, HEAD"], method);
      }
    });

    test("every answer carries the security headers: success, revalidation, ranges and errors", { timeout }, async () => {
      const { etag } = (await get("/app.js")).headers;
      const size = files["app.js"].length;
      for (const [what, path, options, status, extra] of [
        ["GET", "/app.js", {}, 200, {}],
        ["HEAD", "/app.js", { method: "HEAD" }, 200, {}],
        ["revalidated", "/app.js", { headers: { "If-None-Match": etag } }, 304, {}],
        ["a range", "/app.js", { headers: { Range: "bytes=0-6" } }, 206, { "content-range": `bytes 0-6/${size}` }],
        ["a range past the end", "/app.js", { headers: { Range: `bytes=${size}-` } }, 416, { "content-range": `bytes */${size}` }],
        ["a failed If-Match", "/app.js", { headers: { "If-Match": '"other"' } }, 412, {}],
        ["a missing file", "/missing.js", {}, 404, {}],
        ["a link out of the site", "/leak.js", {}, 404, {}],
        ["another method", "/app.js", { method: "POST" }, 405, {}],
      ]) {
        const response = await get(path, options);
        assert.equal(response.status, status, what);
        assertSecurityHeaders(response, what);
        for (const [name, value] of Object.entries(extra)) {
          assert.equal(response.headers[name], value, `${what}: ${name}`);
        }
      }
      const range = await get("/app.js", { headers: { Range: "bytes=0-6" } });
      assert.equal(range.body.toString(), files["app.js"].slice(0, 7));
    });

    test("the precompressed copy the browser ranks first, by q-value, each with its own validator", { timeout }, async () => {
      const etags = new Set();
      for (const [acceptEncoding, encoding] of [
        ["gzip, deflate, br", "br"],
        ["br;q=0, gzip", "gzip"],
        ["gzip;q=0.5", "gzip"],
        ["identity", undefined],
        [undefined, undefined],
        ["", undefined],
        ["br ;q=1", "br"],
        ["br ; q=1, gzip ; q=0.5", "br"],
        ["BR", "br"],
        ["br;q=0.1, gzip;q=1", "gzip"],
        ["gzip;q=0.5, br;q=0.9", "br"],
        ["gzip;q=0.5, identity", undefined],
        ["br;q=0, gzip;q=0", undefined],
        ["*", "br"],
        ["*;q=0.5, gzip", "gzip"],
        ["gzip, *;q=0", "gzip"],
        // Nothing acceptable: the file as it is, as HTTP allows.
        ["identity;q=0", undefined],
      ]) {
        const response = await get("/app.js", { headers: acceptEncoding === undefined ? {} : { "Accept-Encoding": acceptEncoding } });
        const decode = { br: brotliDecompressSync, gzip: gunzipSync }[encoding] ?? ((body) => body);
        assert.equal(response.headers["content-encoding"], encoding, acceptEncoding);
        assert.equal(response.headers.vary, "Accept-Encoding");
        assert.equal(response.headers["content-type"], "text/javascript; charset=utf-8", acceptEncoding);
        assert.equal(decode(response.body).toString(), files["app.js"], acceptEncoding);
        etags.add(response.headers.etag);
      }
      assert.equal(etags.size, 3, "one validator per encoding");
      const plain = await get("/style.css", { headers: { "Accept-Encoding": "br" } });
      assert.deepEqual([plain.headers["content-encoding"], plain.body.toString()], [undefined, files["style.css"]]);
    });

    test("a copy the browser has is confirmed with 304 and no body, by If-None-Match as HTTP reads it", { timeout }, async () => {
      const br = { "Accept-Encoding": "br" };
      const { etag } = (await get("/app.js", { headers: br })).headers;
      const gzipEtag = (await get("/app.js", { headers: { "Accept-Encoding": "gzip" } })).headers.etag;
      for (const [ifNoneMatch, status] of [
        [etag, 304],
        [`W/${etag}`, 304],
        [`"other", ${etag}`, 304],
        [`"other",W/${etag}`, 304],
        ["*", 304],
        ['"other"', 200],
        ['W/"other"', 200],
        // The gzip copy is another file than the brotli one.
        [gzipEtag, 200],
      ]) {
        const again = await get("/app.js", { headers: { ...br, "If-None-Match": ifNoneMatch } });
        assert.equal(again.status, status, ifNoneMatch);
        if (status === 304) {
          assert.deepEqual([again.body.length, again.headers.etag], [0, etag], ifNoneMatch);
        }
      }
    });
  });
}

test("a file gone or turned into a folder between its look and its open: 404 or 500, said once, and the server goes on", { timeout }, async (t) => {
  const { server, url } = await serveSite(site);
  t.after(() => server.close());
  const logged = t.mock.method(console, "error", () => {});
  const file = join(realpathSync(site), "lib.mjs");
  // What happens to the file once `send` has looked at it, before it opens it.
  let afterLook = null;
  const look = fs.stat;
  t.mock.method(fs, "stat", (path, callback) =>
    look(path, (error, found) => {
      if (path === file && afterLook) {
        afterLook();
        afterLook = null;
      }
      callback(error, found);
    }),
  );
  for (const [what, change, status, log] of [
    ["removed", () => unlinkSync(file), 404, null],
    ["a folder", () => (unlinkSync(file), mkdirSync(file)), 500, /^serve: GET \/lib\.mjs: EISDIR/],
  ]) {
    writeFileSync(file, files["lib.mjs"]);
    afterLook = change;
    const callsBefore = logged.mock.callCount();
    const response = await fetchRaw(url, "/lib.mjs");
    rmSync(file, { recursive: true, force: true });
    assert.equal(response.status, status, what);
    assert.equal(response.headers["content-type"], "text/plain; charset=utf-8", what);
    assert.equal(response.headers.etag, undefined, what);
    assertSecurityHeaders(response, what);
    const lines = logged.mock.calls.slice(callsBefore).map((call) => call.arguments.join(" "));
    assert.equal(lines.length, log ? 1 : 0, `${what}: ${lines}`);
    if (log) {
      assert.match(lines[0], log);
      assert.doesNotMatch(lines[0], /\n/);
    }
    assert.equal((await fetchRaw(url, "/app.js")).status, 200, `${what}: the server goes on`);
  }
  writeFileSync(file, files["lib.mjs"]);
});

test("the answers Node.js gives itself, to what is not a request it can read, carry the headers and close", { timeout }, async (t) => {
  const { server, url } = await serveSite(site);
  t.after(() => server.close());
  const manyHeaders = Array.from({ length: 2000 }, (_, n) => `X-Header-${n}: ${"v".repeat(8)}\r\n`).join("");
  for (const [what, text, status, extra] of [
    ["an unknown method", "FOO / HTTP/1.1\r\nHost: localhost\r\n\r\n", 400, {}],
    ["a bad request line", "GET\r\nHost: localhost\r\n\r\n", 400, {}],
    ["a bad header", "GET / HTTP/1.1\r\nHost: localhost\r\nBad Header\r\n\r\n", 400, {}],
    ["a 20 KB header", `GET / HTTP/1.1\r\nHost: localhost\r\nX-Large: ${"a".repeat(20_000)}\r\n\r\n`, 431, {}],
    ["2000 headers", `GET / HTTP/1.1\r\nHost: localhost\r\n${manyHeaders}\r\n`, 431, {}],
    ["CONNECT", "CONNECT example.com:443 HTTP/1.1\r\nHost: example.com:443\r\n\r\n", 405, { allow: "GET, HEAD" }],
  ]) {
    const response = parseHead(await exchangeRaw(url, text));
    assert.equal(response.status, status, what);
    assertSecurityHeaders(response, what);
    assert.equal(response.headers.connection, "close", what);
    for (const [name, value] of Object.entries(extra)) {
      assert.equal(response.headers[name], value, `${what}: ${name}`);
    }
  }
});

test("a request whose headers never end is answered 408 with the headers at the header time limit", { timeout }, async (t) => {
  const { server, url } = await serveSite(site);
  t.after(() => server.close());
  const response = parseHead(await exchangeRaw(url, "GET /index.html HTTP/1.1\r\nHost: localhost\r\n"));
  assert.deepEqual([response.status, response.headers.connection], [408, "close"]);
  assertSecurityHeaders(response, "408");
});

test("a client whose idle kept-alive connections fill its share (closed tabs, a browser's other contexts) is answered on a new one", { timeout }, async (t) => {
  const { server, url } = await serveSite(site);
  t.after(() => server.close());
  const port = Number(new URL(url).port);
  // One answered request on each, the connection then kept open and idle.
  const keptAlive = () =>
    new Promise((resolve) => {
      const socket = connect(port, "127.0.0.1");
      socket.on("error", () => {});
      socket.once("data", () => resolve(socket));
      socket.write("HEAD /index.html HTTP/1.1\r\nHost: localhost\r\n\r\n");
    });
  const idle = [];
  for (let i = 0; i < 64; i += 1) {
    idle.push(await keptAlive());
  }
  t.after(() => idle.forEach((socket) => socket.destroy()));
  assert.equal((await fetchRaw(url, "/index.html")).status, 200);
});

test("a file rewritten with its old size and modification time gets a new validator", { timeout }, async (t) => {
  const { server, url } = await serveSite(site);
  t.after(() => server.close());
  const file = join(site, "rebuilt.js");
  t.after(() => rmSync(file, { force: true }));
  // A whole second, which every clock and file system holds exactly.
  const time = 1_700_000_000;
  writeFileSync(file, "let a = 1;");
  utimesSync(file, time, time);
  const first = await fetchRaw(url, "/rebuilt.js");
  writeFileSync(file, "let b = 2;");
  utimesSync(file, time, time);
  const again = await fetchRaw(url, "/rebuilt.js", { headers: { "If-None-Match": first.headers.etag } });
  assert.deepEqual([again.status, again.body.toString()], [200, "let b = 2;"]);
  assert.notEqual(again.headers.etag, first.headers.etag);
});

test("a file that shrinks or fails to read while it is sent ends its connection before a pipelined next answer", { timeout }, async (t) => {
  const { server, url } = await serveSite(site);
  t.after(() => server.close());
  const logged = t.mock.method(console, "error", () => {});
  // Far more than the connection's buffers hold: the server is still reading when it changes.
  const size = 64 << 20;
  const file = join(realpathSync(site), "changing.wasm");
  t.after(() => rmSync(file, { force: true }));
  // Reads of `file` past its start fail while `failing` is set.
  let failing = false;
  const descriptors = new Set();
  const { open, read } = fs;
  t.mock.method(fs, "open", (path, ...rest) => {
    const callback = rest.pop();
    open(path, ...rest, (error, fd) => {
      if (path === file && !error) {
        descriptors.add(fd);
      }
      callback(error, fd);
    });
  });
  t.mock.method(fs, "read", (fd, buffer, offset, length, position, callback) => {
    if (failing && descriptors.has(fd) && position > 0) {
      callback(Object.assign(new Error("EIO: i/o error, read"), { code: "EIO" }));
      return;
    }
    read(fd, buffer, offset, length, position, callback);
  });
  for (const [what, change, log] of [
    ["shrinks", () => truncateSync(file, 0), []],
    ["fails to read", () => (failing = true), [/^serve: GET \/changing\.wasm: EIO/]],
  ]) {
    writeFileSync(file, "");
    truncateSync(file, size);
    failing = false;
    const callsBefore = logged.mock.callCount();
    const socket = connect(Number(new URL(url).port), "127.0.0.1");
    socket.write("GET /changing.wasm HTTP/1.1\r\nHost: localhost\r\n\r\nGET /index.html HTTP/1.1\r\nHost: localhost\r\n\r\n");
    const [first] = await once(socket, "data");
    socket.pause();
    change();
    const chunks = [first];
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.resume();
    await once(socket, "close");
    const text = Buffer.concat(chunks).toString("latin1");
    const head = parseHead(text);
    assert.deepEqual([head.status, head.headers["content-length"]], [200, String(size)], what);
    assert.ok(text.length - head.bodyStart < size, `${what}: the body is cut`);
    assert.doesNotMatch(text.slice(head.bodyStart), /HTTP\/1\.1/, `${what}: no answer after the cut one`);
    const lines = logged.mock.calls.slice(callsBefore).map((call) => call.arguments.join(" "));
    assert.equal(lines.length, log.length, `${what}: ${lines}`);
    log.forEach((line, n) => assert.match(lines[n], line, what));
    assert.equal((await fetchRaw(url, "/index.html")).status, 200, `${what}: the server goes on`);
  }
});

// The address the command says it serves at, or undefined once its output ends without one.
async function addressOf(child) {
  let stdout = "";
  for await (const chunk of child.stdout) {
    stdout += chunk;
    const url = stdout.match(/ at (http:\S+)/)?.[1];
    if (url) {
      return url;
    }
  }
  return undefined;
}

// The command, as a user who is not root, with 256 descriptors: as root, a file
// of mode 000 can be read, so the server then runs without the capabilities that let
// root read any file (setpriv), still as root, so that it reads the checkout it runs
// from however private the folder is (/root is 0700; nobody could not).
describe("the command under an unprivileged user and 256 descriptors", () => {
  const descriptorLimit = 256;
  const largeSize = 16 << 20;
  let processSite;
  let child;
  let url;
  let stderr = "";
  const openDescriptors = () => readdirSync(`/proc/${child.pid}/fd`).length;

  before(async () => {
    const processRoot = mkdtempSync(join(tmpdir(), "serve-process-test-"));
    chmodSync(processRoot, 0o755);
    processSite = join(processRoot, "site");
    mkdirSync(processSite);
    writeFileSync(join(processSite, "index.html"), files["index.html"]);
    writeFileSync(join(processSite, "large.wasm"), Buffer.alloc(largeSize, 7));
    writeFileSync(join(processSite, "unreadable.html"), "<p>hidden</p>");
    chmodSync(join(processSite, "unreadable.html"), 0o000);
    const noOverride = "-dac_override,-dac_read_search";
    const asUser = process.getuid() === 0 ? ["setpriv", `--inh-caps=${noOverride}`, `--bounding-set=${noOverride}`] : [];
    child = spawn("prlimit", [`--nofile=${descriptorLimit}`, ...asUser, process.execPath, serveScript, processSite, "0"]);
    child.stderr.on("data", (chunk) => (stderr += chunk));
    url = await addressOf(child);
    assert.ok(url, `the server started: ${stderr}`);
  });
  after(() => {
    child?.kill();
    rmSync(join(processSite, ".."), { recursive: true });
  });

  test("a file it may not read is a 500 with the headers, said in one line, and the server goes on", { timeout }, async () => {
    const response = await fetchRaw(url, "/unreadable.html");
    assert.equal(response.status, 500);
    assertSecurityHeaders(response, "500");
    while (!stderr.includes("\n")) {
      await once(child.stderr, "data");
    }
    assert.match(stderr, /^serve: GET \/unreadable\.html: EACCES[^\n]*\n$/);
    assert.equal((await fetchRaw(url, "/index.html")).status, 200);
  });

  test("300 downloads of a large file dropped by the client close their files", { timeout }, async () => {
    const { port } = new URL(url);
    const idle = openDescriptors();
    stderr = "";
    for (let drop = 0; drop < 300; drop += 1) {
      const socket = connect(Number(port), "127.0.0.1");
      socket.write("GET /large.wasm HTTP/1.1\r\nHost: localhost\r\n\r\n");
      const [first] = await once(socket, "data");
      assert.match(first.toString("latin1"), /^HTTP\/1\.1 200 /, `download ${drop}`);
      socket.destroy();
    }
    const whole = await fetchRaw(url, "/large.wasm");
    assert.deepEqual([whole.status, whole.body.length], [200, largeSize]);
    while (openDescriptors() > idle) {
      await new Promise((resolve) => setImmediate(resolve));
    }
    assert.equal(stderr, "", "nothing failed");
  });

  // Bounded in count, not time: 3000 connections that send a request's first line, then
  // ten rounds of one more header line each, with a request from another address after each.
  test("a slowloris of 3000 connections from one address leaves a client from another answered", { timeout }, async () => {
    const { port } = new URL(url);
    const idle = openDescriptors();
    stderr = "";
    const attack = await Promise.all(
      Array.from(
        { length: 3000 },
        () =>
          new Promise((resolve) => {
            const socket = connect({ port: Number(port), host: "127.0.0.1", localAddress: "127.0.0.2" });
            socket.on("error", () => {});
            socket.once("close", () => resolve(socket));
            socket.write("GET /index.html HTTP/1.1\r\nHost: localhost\r\n", () => resolve(socket));
          }),
      ),
    );
    for (let round = 0; round < 10; round += 1) {
      const open = attack.filter((socket) => !socket.destroyed);
      await Promise.all(open.map((socket) => new Promise((resolve) => socket.write(`X-Slow-${round}: 1\r\n`, resolve))));
      const response = await fetchRaw(url, "/index.html");
      assert.equal(response.status, 200, `round ${round}, with ${open.length} connections of the attack open`);
    }
    attack.forEach((socket) => socket.destroy());
    while (openDescriptors() > idle) {
      await new Promise((resolve) => setImmediate(resolve));
    }
    assert.equal(stderr, "", "nothing failed");
  });

  test("at its descriptor limit, a connection or file it cannot open fails alone, and the server goes on", { timeout }, async () => {
    const { port } = new URL(url);
    stderr = "";
    // More connections than descriptors, all open at once, before any asks; from ten
    // addresses, each within what one address may hold.
    const sockets = [];
    for (let count = 0; count < 300; count += 1) {
      const socket = connect({ port: Number(port), host: "127.0.0.1", localAddress: `127.0.0.${1 + (count % 10)}` });
      socket.on("error", () => {});
      await once(socket, "connect");
      sockets.push(socket);
    }
    // The server takes one connection at a time from the kernel's queue: until it has taken
    // all it can hold (and closed those past that), a slow server would answer each in turn.
    while (openDescriptors() < descriptorLimit) {
      await new Promise((resolve) => setTimeout(resolve, 1));
    }
    const statuses = await Promise.all(
      sockets.map(async (socket) => {
        socket.write("GET /index.html HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
        let text = "";
        try {
          for await (const chunk of socket) {
            text += chunk;
          }
        } catch {
          // Closed by the server before the request was written.
        }
        return text.match(/^HTTP\/1\.1 (\d+) /)?.[1] ?? "closed unanswered";
      }),
    );
    assert.ok(statuses.some((status) => status !== "200"), "the limit was reached");
    assert.deepEqual(new Set(statuses.filter((status) => !["200", "500", "closed unanswered"].includes(status))), new Set());
    assert.equal((await fetchRaw(url, "/index.html")).status, 200, "the server goes on");
    assert.match(stderr, /^(serve: [^\n]*(EMFILE|too many open files)[^\n]*\n)+$/i);
  });
});

// The command's exit code and output, or a failure if it starts serving.
async function runToRefusal(args) {
  const { code, stdout, stderr } = await runServeCommand(args);
  assert.equal(stdout, "", `${args}: served instead of refusing`);
  return { code, stderr };
}

test("on a busy port the command says so in one line and exits with 1", { timeout }, async () => {
  const { server } = await serveSite(site);
  const { port } = server.address();
  const { code, stderr } = await runToRefusal([site, String(port)]);
  server.close();
  assert.equal(code, 1);
  assert.match(stderr, new RegExp(`^Port ${port} is in use: .*\\n$`));
});

test("a bad port or a missing site folder is refused at start in one line naming it, with no stack trace", { timeout }, async () => {
  for (const [args, named] of [
    [[site, "abc"], "abc"],
    [[site, "70000"], "70000"],
    [[site, "-1"], "-1"],
    [[site, "80.5"], "80.5"],
    [[join(root, "missing")], join(root, "missing")],
    [[join(site, "index.html")], join(site, "index.html")],
  ]) {
    const { code, stderr } = await runToRefusal(args);
    assert.notEqual(code, 0, `${args}`);
    assert.match(stderr, /^[^\n]+\n$/, `${args}: one line`);
    assert.ok(stderr.includes(named), `${args}: ${stderr}`);
  }
});

test("the command starts through a path with a link in it, and on the first and the last port", { timeout }, async (t) => {
  const checkout = join(mkdtempSync(join(tmpdir(), "serve-link-test-")), "checkout");
  t.after(() => rmSync(dirname(checkout), { recursive: true }));
  symlinkSync(realpathSync(new URL("../../..", import.meta.url).pathname), checkout);
  for (const [what, script, port] of [
    ["through a link", join(checkout, "web", "server", "serve.mjs"), "0"],
    ["on port 1", serveScript, "1"],
    ["on port 65535", serveScript, "65535"],
  ]) {
    const child = spawn(process.execPath, [script, site, port]);
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const exited = once(child, "exit");
    const url = await addressOf(child);
    child.kill();
    const [code] = await exited;
    if (url) {
      assert.ok(port === "0" || new URL(url).port === port, `${what}: ${url}`);
    } else {
      // Another program may hold the port, or it may be closed to this user: said so, never refused as a bad port.
      assert.notEqual(code, 0, `${what}: exited with 0, serving nothing`);
      assert.match(stderr, new RegExp(`^Port ${port} is (in use|not open to this user): [^\\n]*\\n$`), what);
    }
  }
});
