// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A small site of one file of each kind the real one has, with precompressed
// copies of its script, for the servers' tests.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { brotliCompressSync, gzipSync } from "node:zlib";

// Writes the site into the folder `site`, with `more` files beside the common
// ones (name: content); gives every file's content by its name.
export function writeSmallSite(site, more = {}) {
  const files = {
    "index.html": "<!DOCTYPE html><title>t</title>",
    "app.js": "console.log('app');".repeat(20),
    "lib.mjs": "export {};",
    "style.css": "body{}",
    "program.wasm": "\0asm",
    "font.woff2": "wOF2",
    "icon.svg": "<svg/>",
    "manifest.webmanifest": "{}",
    ...more,
  };
  for (const [name, content] of Object.entries(files)) {
    mkdirSync(dirname(join(site, name)), { recursive: true });
    writeFileSync(join(site, name), content);
  }
  writeFileSync(join(site, "app.js.gz"), gzipSync(files["app.js"]));
  writeFileSync(join(site, "app.js.br"), brotliCompressSync(files["app.js"]));
  return files;
}
