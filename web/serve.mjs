// Serves the built site on localhost, as any static web host would: each file
// with its type, nothing else. `node web/serve.mjs SITE_DIR [PORT]` prints the
// address; the browser tests and the bench start it from their own code.
import { createReadStream } from "node:fs";
import { stat } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, normalize, sep } from "node:path";
import { pathToFileURL } from "node:url";

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".woff2": "font/woff2",
};

// The file under `siteDir` that a request path names, or null when it names none there.
function fileOfRequest(siteDir, requestUrl) {
  let path;
  try {
    path = decodeURIComponent(new URL(requestUrl, "http://localhost").pathname);
  } catch {
    return null;
  }
  if (path.endsWith("/")) {
    path += "index.html";
  }
  const file = normalize(join(siteDir, path));
  return file.startsWith(normalize(siteDir) + sep) ? file : null;
}

export function serveSite(siteDir, port = 0) {
  const server = createServer(async (request, response) => {
    const file = fileOfRequest(siteDir, request.url);
    const type = file && contentTypes[extname(file)];
    const found = type && (await stat(file).catch(() => null));
    if (!found || !found.isFile() || (request.method !== "GET" && request.method !== "HEAD")) {
      response.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" }).end("Not found\n");
      return;
    }
    response.writeHead(200, { "Content-Type": type, "Content-Length": found.size, "Cache-Control": "no-cache" });
    if (request.method === "HEAD") {
      response.end();
    } else {
      createReadStream(file).pipe(response);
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
  const { url } = await serveSite(siteDir, Number(port));
  console.log(`Serving ${siteDir} at ${url} (Ctrl+C stops)`);
}
