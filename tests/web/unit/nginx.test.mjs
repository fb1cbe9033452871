// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The nginx block the build writes (web/server/nginx.conf.in with the site's policy, beside
// SITE_DIR) in Debian's nginx, with the main context's settings the build writes beside it
// (web/server/nginx-main.conf) in place of the events block, as docs/web.md tells a host,
// on the block's own listen lines moved to the loopback addresses and a port of the
// test's, with a prefix of its own: each file of a small site and of the built site
// (SITE_DIR) with the type and headers web/server/serve.mjs sends, the gzip copies,
// revalidation, 404's headers, IPv6, the links and types it refuses, and a client
// answered through a slowloris.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { connect, createServer } from "node:net";
import { dirname, join, resolve } from "node:path";
import { after, before, describe, test } from "node:test";
import { gunzipSync } from "node:zlib";

import { contentSecurityPolicy, serveSite } from "../../../web/server/serve.mjs";
import { copyForAll, folderForAll, openToAll, writeSmallSite } from "./small_site.mjs";

const builtConfig = join(dirname(process.env.SITE_DIR || new URL("../../../build-web/site", import.meta.url).pathname), "nginx.conf");
const config = readFileSync(builtConfig, "utf8");
// Absolute: nginx takes a relative path from its prefix.
const mainConfig = resolve(dirname(builtConfig), "nginx-main.conf");
const timeout = 60_000;

// Made readable by all, for nginx's workers, which run as nobody when the test runs as root;
// so is the copy of the built site they serve.
const root = folderForAll("nginx-test-");
after(() => rmSync(root, { recursive: true }));
const site = join(root, "site");
const files = writeSmallSite(site, { "icon.png": "PNG" });
openToAll(site);
const builtSite = process.env.SITE_DIR && copyForAll(process.env.SITE_DIR, join(root, "built-site"));

function get(url, path, headers = {}, localAddress = undefined) {
  return new Promise((resolve, reject) => {
    const outgoing = request(new URL(path, url), { headers, agent: false, localAddress }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    outgoing.on("error", reject);
    outgoing.end();
  });
}

// A port free on both loopback addresses, or 0 when another program holds it on ::1.
async function freePort() {
  const probe = createServer().listen(0, "127.0.0.1");
  await once(probe, "listening");
  const { port } = probe.address();
  const probe6 = createServer().listen(port, "::1");
  const error = await Promise.race([once(probe6, "listening").then(() => null), once(probe6, "error").then(([failure]) => failure)]);
  await Promise.all([probe, probe6].map((server) => new Promise((resolve) => (server.listening ? server.close(resolve) : resolve()))));
  assert.ok(!error || error.code === "EADDRINUSE", `the block listens on IPv6 too, which needs ::1: ${error?.message}`);
  return error ? 0 : port;
}

// The server block as a host would install it, with its own root and address, in an
// http block with Debian's nginx.conf settings that bear on it (mime.types, gzip on), and
// the main context's file in place of Debian's events block. One worker (nginx's default;
// Debian's is one a core), which takes every connection of an attack.
// Its own listen lines, each on its family's loopback address and `port` instead of every address and 80.
function nginxConfig(prefix, siteDir, port) {
  let serverBlock = config.replace(/^\s*root .*;$/m, `    root ${resolve(siteDir)};`);
  assert.notEqual(serverBlock, config, "the nginx block sets root");
  const loopbackOf = { 80: `127.0.0.1:${port}`, "[::]:80": `[::1]:${port}` };
  const listened = [];
  serverBlock = serverBlock.replace(/^(\s*listen )(\S+)(.*;)$/gm, (_, start, address, rest) => {
    assert.ok(address in loopbackOf, `a listen line of the nginx block on every address at port 80: ${address}`);
    listened.push(address);
    return `${start}${loopbackOf[address]}${rest}`;
  });
  assert.deepEqual(listened.sort(), Object.keys(loopbackOf).sort(), "the nginx block listens on IPv4 and IPv6");
  const temp = ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"].map((name) => `${name}_temp_path ${prefix}/${name};`);
  return [
    "daemon off;",
    process.getuid() === 0 ? "user nobody nogroup;" : "",
    `pid ${prefix}/nginx.pid;`,
    "error_log stderr;",
    `include ${mainConfig};`,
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
// Started with the descriptors systemd gives Debian's nginx.service (1024), whoever runs the
// test: nginx has more only from the main context's file.
const nginxCommand = ["sh", "-c", 'ulimit -S -n 1024 && exec nginx "$@"', "nginx"];

// Debian's nginx over `siteDir`, answering at the address it resolves to.
async function startNginx(siteDir) {
  const prefix = mkdtempSync(join(root, "prefix-"));
  for (;;) {
    const port = await freePort();
    if (!port) {
      continue;
    }
    writeFileSync(join(prefix, "nginx.conf"), nginxConfig(prefix, siteDir, port));
    const [command, ...commandArguments] = nginxCommand;
    const nginx = spawn(command, [...commandArguments, "-p", prefix, "-c", join(prefix, "nginx.conf"), "-e", "stderr"], {
      env: nginxEnvironment,
    });
    let stderr = "";
    nginx.stderr.on("data", (chunk) => (stderr += chunk));
    const exited = once(nginx, "exit");
    const url = `http://127.0.0.1:${port}/`;
    // Up once it answers; gone if it exits first (another process took the port: try another).
    for (;;) {
      const answered = get(url, "/").then(() => true, () => false);
      const state = await Promise.race([answered, exited.then(() => "exited")]);
      if (state === true) {
        return { url, url6: `http://[::1]:${port}/`, stderr: () => stderr, stop: () => (nginx.kill(), exited) };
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

// A site with what it must not serve: files of other types, and links, out of it and in it.
// Beside it, where no request may reach: a folder and a file that the links point at.
const refusingSite = join(root, "refusing-site");
writeSmallSite(refusingSite, { "notes.txt": "no type", "sub/index.html": "<p>sub</p>", "scripts/app.js": "" });
mkdirSync(join(root, "outside"));
writeFileSync(join(root, "outside", "passwd.html"), "secret");
writeFileSync(join(root, "secret.js"), "secret");
symlinkSync(join(root, "outside"), join(refusingSite, "evildir"));
symlinkSync(join(root, "secret.js"), join(refusingSite, "leak.js"));
symlinkSync("app.js", join(refusingSite, "alias.js"));

describe("The site's nginx block in Debian's nginx, what it refuses", () => {
  let nginx;
  before(async () => (nginx = await startNginx(refusingSite)));
  after(() => nginx?.stop());

  test("no link is followed, and nothing but the site's types is served, with the headers", { timeout }, async () => {
    for (const path of [
      "/evildir/passwd.html", "/leak.js", "/alias.js", "/evildir/", "/notes.txt", "/app.js.gz", "/app.js.br", "/sub",
      "/../secret.js", "/%2e%2e/secret.js",
    ]) {
      const response = await get(nginx.url, path);
      assert.ok([400, 403, 404].includes(response.status), `${path}: ${response.status}`);
      assert.doesNotMatch(response.body.toString(), /secret|no type/, path);
      assertSecurityHeaders(response, path);
    }
    for (const path of ["/", "/sub/", "/app.js"]) {
      assert.equal((await get(nginx.url, path)).status, 200, path);
    }
  });

  test("a folder without index.html: 404 with the headers, as from serve.mjs", { timeout }, async () => {
    const response = await get(nginx.url, "/scripts/");
    assert.equal(response.status, 404);
    assertSecurityHeaders(response, "a folder without index.html");
  });
});

// A site with a file larger than the kernel holds for a connection that takes none of it
// (some 4 MiB on loopback), so that nginx waits on a client that stops reading.
const slowSite = join(root, "slow-site");
writeSmallSite(slowSite, { "big.js": Buffer.alloc(16 << 20, "/") });
openToAll(slowSite);

// Whether the kernel still has the connection from `localPort` to `remotePort`, both on
// 127.0.0.1: one that nginx resets is gone, though its socket here takes nothing.
function connectionOpen(localPort, remotePort) {
  const address = (port) => `0100007F:${port.toString(16).toUpperCase().padStart(4, "0")}`;
  return readFileSync("/proc/net/tcp", "utf8").includes(`${address(localPort)} ${address(remotePort)}`);
}

// Until it is gone, or the test that waits has ended (`signal`).
async function untilClosed(localPort, remotePort, signal) {
  while (connectionOpen(localPort, remotePort) && !signal.aborted) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// A GET of `path` on a connection of its own from `localAddress`, answered with the response
// once its headers are in, which is then left unread.
function stalledGet(url, path, localAddress) {
  return new Promise((resolve, reject) => {
    const outgoing = request(new URL(path, url), { agent: false, localAddress }, (response) => {
      response.pause();
      resolve(response);
    });
    outgoing.on("error", reject);
    outgoing.end();
  });
}

// `size` connections from 127.0.0.2 to `port`, each a request's first line and then, a round at a
// time, one header line more, never the blank line that ends them; one that nginx cuts is opened
// again at once.
function slowloris(port, size) {
  let [ending, cuts, cutSeen] = [false, 0, () => {}];
  function open(slot) {
    const socket = connect({ port, host: "127.0.0.1", localAddress: "127.0.0.2" });
    socket.on("error", () => {});
    socket.on("close", () => {
      if (!ending) {
        cuts += 1;
        connections[slot] = open(slot);
        cutSeen();
      }
    });
    socket.write("GET /index.html HTTP/1.1\r\nHost: localhost\r\n");
    return socket;
  }
  const connections = Array.from({ length: size }, (_, slot) => open(slot));
  return {
    get cuts() {
      return cuts;
    },
    // Done once every connection has sent one more line, or been cut.
    round() {
      const sent = (socket) =>
        new Promise((resolve) => {
          socket.write("X-Slow: 1\r\n", resolve);
          socket.once("close", resolve);
        });
      return Promise.all(connections.map(sent));
    },
    // Done once nginx has cut more than `seen` connections.
    cutAfter(seen) {
      return cuts > seen ? Promise.resolve() : new Promise((resolve) => (cutSeen = resolve));
    },
    end() {
      ending = true;
      connections.forEach((socket) => socket.destroy());
    },
  };
}

// The two at once, each with an nginx of its own: they wait on nginx's timeouts.
describe("The site's nginx block in Debian's nginx, against slow clients", { concurrency: true }, () => {
  describe("a slowloris", () => {
    let nginx;
    before(async () => (nginx = await startNginx(site)));
    after(() => nginx?.stop());

    // A server block cannot cap connections per address before their headers: the main context's
    // file gives nginx far more connections than the attack holds (a worker of Debian's
    // nginx.conf takes 768), and the block's header timeout cuts each. Bounded in count: rounds
    // until nginx has cut as many as the attack holds (and each was opened again), each begun once
    // it has cut one more; in time, under nginx's own header timeout (60 s), so that it is the
    // block's that cuts them.
    const attackSize = 3000;
    test(`a client from another address is answered after each round of a slowloris of ${attackSize} connections from one`, { timeout: 50_000 }, async () => {
      assert.doesNotMatch(nginx.stderr(), /setrlimit/, "nginx takes the descriptors its main context asks for (root, or a hard limit as high)");
      const attack = slowloris(Number(new URL(nginx.url).port), attackSize);
      try {
        for (let round = 1; attack.cuts < attackSize; round += 1) {
          const cutsBefore = attack.cuts;
          await attack.round();
          const response = await get(nginx.url, "/index.html").catch((error) => ({ status: error.code }));
          assert.equal(response.status, 200, `round ${round}, after ${attack.cuts} connections cut`);
          assertSecurityHeaders(response, `round ${round}`);
          await attack.cutAfter(cutsBefore);
        }
      } finally {
        attack.end();
      }
    });
  });

  // Each let go after the block's own timeout, well before nginx's (60 s to send, 75 s idle), in
  // the same limit.
  describe("each let go", { concurrency: true }, () => {
    let nginx;
    before(async () => (nginx = await startNginx(slowSite)));
    after(() => nginx?.stop());

    test("one that stops taking its answer is reset at the send timeout", { timeout: 40_000 }, async (t) => {
      const socket = connect({ port: Number(new URL(nginx.url).port), host: "127.0.0.1" });
      socket.pause();
      socket.on("error", () => {});
      await once(socket, "connect");
      socket.write("GET /big.js HTTP/1.1\r\nHost: localhost\r\n\r\n");
      try {
        await untilClosed(socket.localPort, socket.remotePort, t.signal);
      } finally {
        socket.destroy();
      }
    });

    test("an idle kept-alive one is closed at the keep-alive timeout", { timeout: 40_000 }, async () => {
      const socket = connect({ port: Number(new URL(nginx.url).port), host: "127.0.0.1" });
      socket.on("error", () => {});
      socket.resume();
      socket.write("GET /index.html HTTP/1.1\r\nHost: localhost\r\n\r\n");
      await once(socket, "close");
    });

    // A browser opens six connections to a host; 64 downloads at once are the most one address gets.
    test("the 65th download at once from one address gets 503 with the headers, a client from another 200", { timeout }, async () => {
      const downloads = await Promise.all(Array.from({ length: 64 }, () => stalledGet(nginx.url, "/big.js", "127.0.0.3")));
      try {
        assert.deepEqual(new Set(downloads.map((response) => response.statusCode)), new Set([200]));
        const refused = await get(nginx.url, "/index.html", {}, "127.0.0.3");
        assert.equal(refused.status, 503);
        assertSecurityHeaders(refused, "503");
        assert.equal((await get(nginx.url, "/index.html")).status, 200);
      } finally {
        downloads.forEach((response) => response.destroy());
      }
    });
  });
});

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

  test("on its own listen lines: IPv4 and IPv6", { timeout }, async () => {
    for (const url of [nginx.url, nginx.url6]) {
      const response = await get(url, "/index.html");
      assert.deepEqual([response.status, response.body.toString()], [200, files["index.html"]], url);
    }
  });

  test("404 with the headers", { timeout }, async () => {
    const response = await get(nginx.url, "/missing.js");
    assert.equal(response.status, 404);
    assertSecurityHeaders(response, "404");
  });
});
