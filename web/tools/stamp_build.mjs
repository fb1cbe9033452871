// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Writes the service worker and the page (index.html) into the site with the
// build's id, a digest of the site's files, in place of "SITE_DIGEST": a build
// that changes any file changes the worker, and so makes the browser install
// it and its new copy of the site; the page asks for its programs' files by
// the same id. The page is digested as it is before its stamp. The worker also
// gets the names of the files it keeps, the page's and the SITE_FILEs, with
// the site's address ("./"), in place of ["SITE_FILES"].
// Usage: node web/tools/stamp_build.mjs WORKER_SOURCE WORKER_OUTPUT PAGE_SOURCE PAGE_OUTPUT SITE_FILE...
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { basename } from "node:path";

const [workerSource, workerOutput, pageSource, pageOutput, ...siteFiles] = process.argv.slice(2);
if (siteFiles.length === 0) {
  console.error("usage: node web/tools/stamp_build.mjs WORKER_SOURCE WORKER_OUTPUT PAGE_SOURCE PAGE_OUTPUT SITE_FILE...");
  process.exit(2);
}
const digestPlaceholder = '"SITE_DIGEST"';
const filesPlaceholder = '["SITE_FILES"]';

// The text of `source`, which has each placeholder once.
function template(source, ...placeholders) {
  const text = readFileSync(source, "utf8");
  for (const placeholder of placeholders) {
    if (text.split(placeholder).length !== 2) {
      console.error(`${source}: no single ${placeholder} to stamp`);
      process.exit(1);
    }
  }
  return text;
}

// Both read before either is written, as the page may be stamped in place.
const worker = template(workerSource, digestPlaceholder, filesPlaceholder);
const page = template(pageSource, digestPlaceholder);
// Each file digested under its name in the site.
const contents = new Map([[basename(pageOutput), page], ...siteFiles.map((file) => [basename(file), readFileSync(file)])]);
const hash = createHash("sha256");
for (const name of [...contents.keys()].sort()) {
  hash.update(`${name}\0`).update(createHash("sha256").update(contents.get(name)).digest());
}
const build = `"${hash.digest("hex").slice(0, 16)}"`;
const keptFiles = JSON.stringify(["./", ...contents.keys()]);
writeFileSync(workerOutput, worker.replace(digestPlaceholder, build).replace(filesPlaceholder, keptFiles));
writeFileSync(pageOutput, page.replace(digestPlaceholder, build));
