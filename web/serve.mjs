// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Serves the built site on localhost, as a static web host would: each file
// with its type, the copy the build compressed for the browser's
// Accept-Encoding, validators so that a browser revalidates instead of
// downloading again, and the page's Content-Security-Policy.
// `node web/serve.mjs SITE_DIR [PORT]` prints the address; the browser tests
// and the bench start it from their own code.
import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, resolve, sep } from "node:path";
import { pathToFileURL } from "node:url";

// The policy of index.html's <meta>, and what only a header can say: no framing by other sites.
export const contentSecurityPolicy =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; " +
  "object-src 'none'; base-uri 'none'; require-trusted-types-for 'script'; trusted-types service-worker; " +
  "frame-ancestors 'none'";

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

// The precompressed copies the build puts beside a file, best first.
const encodings = [
  { name: "br", suffix: ".br" },
  { name: "gzip", suffix: ".gz" },
];

// The content codings an Accept-Encoding header allows (q above 0).
function acceptedEncodings(header = "") {
  const accepted = new Set();
  for (const part of header.split(",")) {
    const [name, ...parameters] = part.trim().toLowerCase().split(";");
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name && (!q || Number(q.slice(2)) > 0)) {
      accepted.add(name);
    }
  }
  return accepted;
}

// The file under `root` that a request path names, or null when it names none there.
function fileOfRequest(root, requestUrl) {
  let path;
  try {
    path = decodeURIComponent(new URL(requestUrl, "http://localhost").pathname);
  } catch {
    return null;
  }
  if (path.endsWith("/")) {
    path += "index.html";
  }
  const file = join(root, path);
  return file.startsWith(root + sep) ? file : null;
}

async function fileStat(file) {
  const found = await stat(file).catch(() => null);
  return found?.isFile() ? found : null;
}

// The file to send for a request: the best precompressed copy the browser accepts, or the file itself.
async function variantOf(file, acceptEncoding) {
  const accepted = acceptedEncodings(acceptEncoding);
  for (const { name, suffix } of encodings) {
    const found = accepted.has(name) && (await fileStat(file + suffix));
    if (found) {
      return { path: file + suffix, found, encoding: name };
    }
  }
  const found = await fileStat(file);
  return found && { path: file, found, encoding: null };
}

export function serveSite(siteDir, port = 0) {
  const root = resolve(siteDir);
  const server = createServer(async (request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, { Allow: "GET, HEAD", "Content-Type": "text/plain; charset=utf-8" }).end("Method not allowed\n");
      return;
    }
    const file = fileOfRequest(root, request.url);
    const type = file && contentTypes[extname(file)];
    const variant = type && (await variantOf(file, request.headers["accept-encoding"]));
    if (!variant) {
      response.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" }).end("Not found\n");
      return;
    }
    const { path, found, encoding } = variant;
    const etag = `"${found.size.toString(36)}-${Math.floor(found.mtimeMs).toString(36)}${encoding ? `-${encoding}` : ""}"`;
    const headers = {
      "Content-Type": type,
      "Cache-Control": "no-cache",
      ETag: etag,
      Vary: "Accept-Encoding",
      "Content-Security-Policy": contentSecurityPolicy,
      "X-Content-Type-Options": "nosniff",
      ...(encoding && { "Content-Encoding": encoding }),
    };
    const known = (request.headers["if-none-match"] ?? "").split(",").map((tag) => tag.trim());
    if (known.includes(etag) || known.includes("*")) {
      response.writeHead(304, headers).end();
      return;
    }
    response.writeHead(200, { ...headers, "Content-Length": found.size });
    if (request.method === "HEAD") {
      response.end();
    } else {
      createReadStream(path).pipe(response);
    }
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [siteDir, port = "8000"] = process.argv.slice(2);
  if (!siteDir) {
    console.error("usage: node web/serve.mjs SITE_DIR [PORT]");
    process.exit(2);
  }
  try {
    const { url } = await serveSite(siteDir, Number(port));
    console.log(`Serving ${siteDir} at ${url} (Ctrl+C stops)`);
  } catch (error) {
    if (error.code !== "EADDRINUSE") {
      throw error;
    }
    console.error(`Port ${port} is in use: stop what serves there, or give another port (make serve SERVE_PORT=8001).`);
    process.exit(1);
  }
}
