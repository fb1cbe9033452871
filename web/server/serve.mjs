// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Serves the built site on localhost, as a static web host would: each file
// with its type, the copy the build compressed for the browser's
// Accept-Encoding, validators so that a browser revalidates instead of
// downloading again, and the page's security headers on every answer.
// `node web/server/serve.mjs SITE_DIR [PORT]` prints the address; the browser tests
// and the bench start it from their own code. Conditional requests, ranges
// and the file's streaming come from `send`, the choice among the compressed
// copies from `negotiator`; which file a path names, and that it lies in the
// site once its links are followed, is decided here, as is what keeps a few
// clients from taking every connection: a cap per client address and a time
// limit on a request's headers.
import { readFileSync, realpathSync } from "node:fs";
import { realpath, stat } from "node:fs/promises";
import { STATUS_CODES, createServer } from "node:http";
import { extname, join, sep } from "node:path";
import { fileURLToPath } from "node:url";

import Negotiator from "negotiator";
import send from "send";

// The policy of index.html's <meta>, and what only a header can say (no framing by other sites),
// as the build writes them into the page and the nginx block.
const policy = JSON.parse(readFileSync(new URL("../content_security_policy.json", import.meta.url), "utf8"));
export const contentSecurityPolicy = `${policy.page}; ${policy.headerOnly}`;

// Sent with every answer, errors included: an error page is a page too.
const securityHeaders = {
  "Content-Security-Policy": contentSecurityPolicy,
  "X-Content-Type-Options": "nosniff",
};

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};

// Connections one client address may hold at once: a browser opens six to a host, and
// a client holding more (a slowloris, trickling its headers) is cut off at this number, so
// that others find descriptors free; an idle kept-alive connection of that address (a
// closed tab's, say) is closed to make room first. The headers of a request must all come within
// headersTimeout, checked every second.
const connectionsPerAddress = 64;
const serverOptions = { headersTimeout: 10_000, requestTimeout: 10_000, connectionsCheckingInterval: 1000 };

// The precompressed copies the build puts beside a file, and the file itself, best first.
const suffixOfEncoding = { br: ".br", gzip: ".gz", identity: "" };
const encodingsBestFirst = Object.keys(suffixOfEncoding);

// The file a request path names under `root`, before its links are followed, or null when the path is not one.
function fileOfRequest(root, requestUrl) {
  let path;
  try {
    path = decodeURIComponent(new URL(requestUrl, "http://localhost").pathname);
  } catch {
    return null;
  }
  if (path.includes("\0")) {
    return null;
  }
  return join(root, path.endsWith("/") ? `${path}index.html` : path);
}

// Where `file` leads once its links are followed, when that is a file inside the site; else null.
async function siteFile(root, file) {
  const real = await realpath(file).catch(() => null);
  if (!real?.startsWith(root + sep)) {
    return null;
  }
  return (await stat(real).catch(() => null))?.isFile() ? real : null;
}

// The copy to send: the one the browser ranks first among those the site has; the
// file itself when the browser accepts none of them, as HTTP lets a server do.
async function variantOf(root, file, request) {
  const accepted = new Negotiator(request).encodings(encodingsBestFirst, { preferred: encodingsBestFirst });
  for (const encoding of new Set([...accepted, "identity"])) {
    const path = await siteFile(root, file + suffixOfEncoding[encoding]);
    if (path) {
      return { path, encoding };
    }
  }
  return null;
}

// The answer to what never became a request (a bad request line, headers too large, a
// timeout, CONNECT), written on the connection itself, which then closes.
function answerConnection(socket, status, headers = {}) {
  const body = `${STATUS_CODES[status]}\n`;
  const lines = Object.entries({
    ...securityHeaders,
    "Content-Type": "text/plain; charset=utf-8",
    "Content-Length": Buffer.byteLength(body),
    Connection: "close",
    ...headers,
  }).map(([name, value]) => `${name}: ${value}\r\n`);
  socket.end(`HTTP/1.1 ${status} ${STATUS_CODES[status]}\r\n${lines.join("")}\r\n${body}`);
}

const statusOfClientError = {
  HPE_HEADER_OVERFLOW: 431,
  ERR_HTTP_REQUEST_TIMEOUT: 408,
};

function answerError(response, status, headers = {}) {
  if (response.headersSent) {
    // Too late for an answer: only a closed connection tells the browser that the body is cut.
    response.destroy();
    return;
  }
  for (const name of response.getHeaderNames()) {
    response.removeHeader(name);
  }
  response
    .writeHead(status, { ...securityHeaders, "Content-Type": "text/plain; charset=utf-8", ...headers })
    .end(`${STATUS_CODES[status]}\n`);
}

// A file that fails to open or read is the one request's failure, said in one line; the server goes on.
function answerFailure(request, response, error) {
  const status = error.status ?? 500;
  if (status >= 500) {
    console.error(`serve: ${request.method} ${request.url}: ${error.message}`);
  }
  answerError(response, status, error.headers);
}

async function answer(root, request, response) {
  if (request.method !== "GET" && request.method !== "HEAD") {
    answerError(response, 405, { Allow: "GET, HEAD" });
    return;
  }
  const file = fileOfRequest(root, request.url);
  const type = file && contentTypes[extname(file)];
  const variant = type && (await variantOf(root, file, request));
  if (!variant) {
    answerError(response, 404);
    return;
  }
  const { path, encoding } = variant;
  // `send` takes a URL path; the one given is the file found, so `send` checks nothing more of it.
  send(request, encodeURI(path), { dotfiles: "allow", index: false, etag: false, lastModified: false })
    .on("headers", (_, __, found) => {
      response.setHeader("Content-Type", type);
      response.setHeader("Cache-Control", "no-cache");
      response.setHeader("Vary", "Accept-Encoding");
      // The change time moves with every write and cannot be set back, as the modification
      // time can (by a copy that keeps times, or a reproducible build): a file rewritten with
      // its old size and time still gets a new validator.
      const validator = [found.size, found.mtimeMs, found.ctimeMs].map((n) => Math.round(n * 1000).toString(36)).join("-");
      response.setHeader("ETag", `"${validator}${encoding === "identity" ? "" : `-${encoding}`}"`);
      if (encoding !== "identity") {
        response.setHeader("Content-Encoding", encoding);
      }
    })
    // A file that shrinks while it is sent ends early: only a closed connection says that
    // the body is cut, where an ended answer would leave the connection out of step.
    // Listened to before `send` pipes the file, so the answer is not ended first.
    .on("stream", (file) =>
      file.on("end", () => {
        if (file.bytesRead < file.end - file.start + 1) {
          response.destroy();
        }
      }),
    )
    // The file became a folder between the look and the open.
    .on("directory", () => answerError(response, 404))
    .on("error", (error) => answerFailure(request, response, error))
    .pipe(response);
}

// Serves `siteDir` on 127.0.0.1 at `port` (0: any free one); refuses a folder that is not there.
export async function serveSite(siteDir, port = 0) {
  const root = await realpath(siteDir).catch(() => null);
  if (!root || !(await stat(root)).isDirectory()) {
    throw new Error(`No site folder at ${siteDir}: build it with make web, or name the folder it is in.`);
  }
  // The answers in progress on each connection: an error on it then can only close it.
  const answering = new WeakMap();
  const server = createServer(serverOptions, (request, response) => {
    const { socket } = request;
    answering.set(socket, (answering.get(socket) ?? 0) + 1);
    response.on("close", () => answering.set(socket, answering.get(socket) - 1));
    for (const [name, value] of Object.entries(securityHeaders)) {
      response.setHeader(name, value);
    }
    answer(root, request, response).catch((error) => answerFailure(request, response, error));
  });
  const connectionsOf = new Map();
  server.on("connection", (socket) => {
    const address = socket.remoteAddress;
    const held = connectionsOf.get(address) ?? new Set();
    if (held.size >= connectionsPerAddress) {
      // Idle: every request it brought has been answered.
      const idle = [...held].find((other) => answering.get(other) === 0);
      if (!idle) {
        socket.destroy();
        return;
      }
      held.delete(idle);
      idle.destroy();
    }
    held.add(socket);
    connectionsOf.set(address, held);
    socket.on("close", () => {
      held.delete(socket);
      if (held.size === 0 && connectionsOf.get(address) === held) {
        connectionsOf.delete(address);
      }
    });
  });
  server.on("clientError", (error, socket) => {
    if (error.code === "ECONNRESET" || !socket.writable || answering.get(socket)) {
      socket.destroy();
      return;
    }
    answerConnection(socket, statusOfClientError[error.code] ?? 400);
  });
  server.on("connect", (_, socket) => answerConnection(socket, 405, { Allow: "GET, HEAD" }));
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

// The real path of what Node was started with, which is where Node runs a module from,
// whatever path named it (a link in it included); null when it names no file.
function startedPath() {
  try {
    return realpathSync(process.argv[1]);
  } catch {
    return null;
  }
}

if (process.argv[1] && fileURLToPath(import.meta.url) === startedPath()) {
  const [siteDir, port = "8000"] = process.argv.slice(2);
  if (!siteDir) {
    console.error("usage: node web/server/serve.mjs SITE_DIR [PORT]");
    process.exit(2);
  }
  if (!/^\d{1,5}$/.test(port) || Number(port) > 65535) {
    console.error(`The port must be a number from 0 to 65535, not "${port}".`);
    process.exit(2);
  }
  try {
    const { url } = await serveSite(siteDir, Number(port));
    console.log(`Serving ${siteDir} at ${url} (Ctrl+C stops)`);
  } catch (error) {
    console.error(
      error.code === "EADDRINUSE"
        ? `Port ${port} is in use: stop what serves there, or give another port (make serve SERVE_PORT=8001).`
        : error.code === "EACCES"
          ? `Port ${port} is not open to this user: give another port (make serve SERVE_PORT=8001).`
          : error.message,
    );
    process.exit(1);
  }
}
