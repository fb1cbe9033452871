// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Writes the page's scripts and styles into the site as the browser fetches
// them: app.js with every module it imports, xterm.js among them, as one file;
// style.css with xterm.js's styles; boot.js; each minified with esbuild, and
// app.js, the bulk of the first visit, once more with terser, whose two
// compression passes take some 5 KiB more off its brotli. Any warning fails
// the build, as the compilers' do. DEPFILE names the files read,
// for the build to know when to run this again. BUILD_FACTS is the module the
// build writes with what the page takes from it (the programs' names, the C++'s
// screen size and blink), which the page's scripts import as "build-facts".
// Usage: node web/tools/minify.mjs SITE_DIR DEPFILE BUILD_FACTS
import { build } from "esbuild";
import { readFileSync, writeFileSync } from "node:fs";
import { minify } from "terser";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

// The page's sources: the folder above this one of its build steps.
const sourceDir = fileURLToPath(new URL("..", import.meta.url));
const [siteDir, depfile, buildFacts] = process.argv.slice(2);
if (!buildFacts) {
  console.error("usage: node web/tools/minify.mjs SITE_DIR DEPFILE BUILD_FACTS");
  process.exit(2);
}

const builds = [
  { entryPoints: [join(sourceDir, "app.js")], bundle: true, format: "esm", outfile: join(siteDir, "app.js") },
  // The font stays a file of its own.
  { entryPoints: [join(sourceDir, "style.css")], bundle: true, external: ["*.woff2"], outfile: join(siteDir, "style.css") },
  // A classic script, run before the modules.
  { entryPoints: [join(sourceDir, "boot.js")], bundle: true, format: "iife", outfile: join(siteDir, "boot.js") },
];
const alias = { "build-facts": resolve(buildFacts) };
const results = await Promise.all(
  builds.map((options) => build({ ...options, alias, minify: true, charset: "utf8", logLevel: "warning", metafile: true })),
);
if (results.some((result) => result.warnings.length > 0)) {
  process.exit(1);
}
const bundle = builds[0].outfile;
// Licence comments stay, as esbuild keeps them.
const compressed = await minify(readFileSync(bundle, "utf8"), {
  module: true,
  compress: { passes: 2 },
  format: { comments: /^!|@license|@preserve/ },
});
writeFileSync(bundle, compressed.code);
// Make's syntax: a space in a name is escaped.
const names = (paths) => paths.map((path) => resolve(path).replaceAll(" ", "\\ ")).join(" ");
const inputs = new Set([fileURLToPath(import.meta.url), ...results.flatMap((result) => Object.keys(result.metafile.inputs))]);
writeFileSync(depfile, `${names(builds.map((options) => options.outfile))}: ${names([...inputs])}\n`);
