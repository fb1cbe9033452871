// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// A small site of one file of each kind the real one has, with precompressed
// copies of its script, for the servers' tests; and folders that a server run as
// another user (nobody, when the tests run as root) can read.
import { chmodSync, cpSync, mkdirSync, mkdtempSync, readdirSync, realpathSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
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

// Whether every user may pass through `folder` and each folder above it.
function everyoneMayEnter(folder) {
  for (let dir = realpathSync(folder); ; dir = dirname(dir)) {
    if ((statSync(dir).mode & 0o001) === 0) {
      return false;
    }
    if (dir === dirname(dir)) {
      return true;
    }
  }
}

// A new empty folder that every user can reach and read: in the temporary folder, or in
// /tmp when that one is private (a TMPDIR in a home of mode 0700, as root's is).
export function folderForAll(prefix) {
  const folder = mkdtempSync(join(everyoneMayEnter(tmpdir()) ? tmpdir() : "/tmp", prefix));
  chmodSync(folder, 0o755);
  return folder;
}

// Makes everything in `folder` readable by every user, whatever umask it was written with.
export function openToAll(folder) {
  chmodSync(folder, 0o755);
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      openToAll(path);
    } else if (entry.isFile()) {
      chmodSync(path, 0o644);
    }
  }
}

// Copies the folder `source` to `copy`, readable by every user wherever `source` is (a
// checkout in a folder of mode 0700, as under /root, is not); gives `copy`.
export function copyForAll(source, copy) {
  cpSync(source, copy, { recursive: true, dereference: true });
  openToAll(copy);
  return copy;
}
