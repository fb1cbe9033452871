// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Writes the service worker into the site with the digest of the site's
// files in place of "SITE_DIGEST": a build that changes any file changes the
// worker, and so makes the browser install it and its new copy of the site.
// Usage: node web/stamp_worker.mjs SOURCE OUTPUT SITE_FILE...
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { basename } from "node:path";

const [source, output, ...siteFiles] = process.argv.slice(2);
if (siteFiles.length === 0) {
  console.error("usage: node web/stamp_worker.mjs SOURCE OUTPUT SITE_FILE...");
  process.exit(2);
}
const hash = createHash("sha256");
for (const file of [...siteFiles].sort()) {
  hash.update(`${basename(file)}\0`).update(createHash("sha256").update(readFileSync(file)).digest());
}
const worker = readFileSync(source, "utf8");
if (worker.split('"SITE_DIGEST"').length !== 2) {
  console.error(`${source}: no single "SITE_DIGEST" to stamp`);
  process.exit(1);
}
writeFileSync(output, worker.replace('"SITE_DIGEST"', `"${hash.digest("hex").slice(0, 16)}"`));
