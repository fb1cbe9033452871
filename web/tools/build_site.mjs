// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Writes the page's files into the site under names that change with their content
// (quiz.js as quiz.3f2a9c1d04b7e655.js), so that a page asks only for files of its
// own build on any static host, which keeps each build's files beside the next's:
// each program's glue and WebAssembly (PROGRAMS_DIR/NAME.js, NAME.wasm), the font's
// files (FONTS_DIR), and the page's bundles: app.js with every module it imports,
// xterm.js among them; style.css with xterm.js's styles; boot.js; each minified with
// esbuild, and app.js, the bulk of the first visit, once more with terser, whose two
// compression passes take some 5 KiB more off its brotli. The page's scripts import
// BUILD_FACTS, the module the build writes with what the page takes from it (the
// programs' names, the C++'s screen size and blink), as "build-facts", with the
// programs' file names added (`programFiles`). Then the two files whose addresses stay:
// the page (PAGE_SOURCE, whose addresses of these files it rewrites) and the service
// worker, stamped with the build's id, a digest of every file of the site (the
// PLAIN_FILEs among them, kept under their names), in place of "SITE_DIGEST", and with
// the names of the files it keeps, with the site's address ("./"), in place of
// ["SITE_FILES"]. Each file written but the fonts is also precompressed. Any esbuild
// warning fails the build. DEPFILE names the files read, for the build to know when to
// run this again.
// Usage: node web/tools/build_site.mjs SITE_DIR DEPFILE BUILD_FACTS PAGE_SOURCE PROGRAMS_DIR FONTS_DIR [PLAIN_FILE...]
import { build } from "esbuild";
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { basename, extname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { minify } from "terser";

import { precompress } from "./precompress.mjs";

const usage = "usage: node web/tools/build_site.mjs SITE_DIR DEPFILE BUILD_FACTS PAGE_SOURCE PROGRAMS_DIR FONTS_DIR [PLAIN_FILE...]";
const [siteDir, depfile, buildFacts, pageSource, programsDir, fontsDir, ...plainFiles] = process.argv.slice(2);
if (!fontsDir) {
  console.error(usage);
  process.exit(2);
}
// The page's sources: the folder above this one of its build steps.
const sourceDir = fileURLToPath(new URL("..", import.meta.url));
const workerSource = join(sourceDir, "service_worker.js");

const digest = (bytes) => createHash("sha256").update(bytes).digest("hex").slice(0, 16);
// The files this writes, by their names in the site, and the name of each under its plain name.
const written = new Map();
const nameOf = new Map();
const read = new Set([fileURLToPath(import.meta.url), resolve(buildFacts), resolve(pageSource), workerSource]);

function addByContent(plainName, bytes) {
  const extension = extname(plainName);
  const name = `${plainName.slice(0, -extension.length)}.${digest(bytes)}${extension}`;
  written.set(name, bytes);
  nameOf.set(plainName, name);
  return name;
}

function readInput(path) {
  read.add(resolve(path));
  return readFileSync(path);
}

const { programNames } = await import(pathToFileURL(resolve(buildFacts)).href);
const programFiles = Object.fromEntries(
  programNames.map((name) => [
    name,
    {
      glue: addByContent(`${name}.js`, readInput(join(programsDir, `${name}.js`))),
      wasm: addByContent(`${name}.wasm`, readInput(join(programsDir, `${name}.wasm`))),
    },
  ]),
);

// "build-facts" is the build's module with the programs' file names; a font (a url() of the style
// sheet) is a file of its own, under its name by content.
const siteNames = {
  name: "site-names",
  setup(builder) {
    builder.onResolve({ filter: /^build-facts$/ }, () => ({ path: "build-facts", namespace: "build-facts" }));
    builder.onLoad({ filter: /.*/, namespace: "build-facts" }, () => ({
      contents: `${readFileSync(buildFacts, "utf8")}export const programFiles = ${JSON.stringify(programFiles)};\n`,
      loader: "js",
    }));
    builder.onResolve({ filter: /\.woff2$/ }, ({ path }) => ({
      path: nameOf.get(path) ?? addByContent(path, readInput(join(fontsDir, path))),
      external: true,
    }));
  },
};

const bundles = [
  { entryPoints: [join(sourceDir, "app.js")], format: "esm" },
  { entryPoints: [join(sourceDir, "style.css")] },
  // A classic script, run before the modules.
  { entryPoints: [join(sourceDir, "boot.js")], format: "iife" },
];
const results = await Promise.all(
  bundles.map((options) =>
    build({
      ...options,
      bundle: true,
      write: false,
      outdir: siteDir,
      plugins: [siteNames],
      minify: true,
      charset: "utf8",
      logLevel: "warning",
      metafile: true,
    }),
  ),
);
if (results.some((result) => result.warnings.length > 0)) {
  process.exit(1);
}
for (const result of results) {
  Object.keys(result.metafile.inputs)
    .filter((input) => !input.startsWith("build-facts:"))
    .forEach((input) => read.add(resolve(input)));
}
const [app, style, boot] = results.map((result) => result.outputFiles[0].text);
// Licence comments stay, as esbuild keeps them.
const compressedApp = await minify(app, { module: true, compress: { passes: 2 }, format: { comments: /^!|@license|@preserve/ } });
addByContent("app.js", Buffer.from(compressedApp.code));
addByContent("style.css", Buffer.from(style));
addByContent("boot.js", Buffer.from(boot));

// The page's addresses of these files, each rewritten to its name by content.
let rewritten = 0;
const page = readFileSync(pageSource, "utf8").replace(/\b(href|src)="([^"]+)"/g, (attribute, kind, address) => {
  const name = nameOf.get(address);
  rewritten += name ? 1 : 0;
  return name ? `${kind}="${name}"` : attribute;
});
if (rewritten === 0) {
  console.error(`${pageSource}: no address of the page's files to rewrite`);
  process.exit(1);
}

// The site's files by name (the worker apart), each digested under its name.
const siteFiles = new Map([["index.html", Buffer.from(page)], ...written]);
for (const file of plainFiles) {
  siteFiles.set(basename(file), readInput(file));
}
const hash = createHash("sha256");
for (const name of [...siteFiles.keys()].sort()) {
  hash.update(`${name}\0`).update(createHash("sha256").update(siteFiles.get(name)).digest());
}
const worker = readFileSync(workerSource, "utf8");
const placeholders = ['"SITE_DIGEST"', '["SITE_FILES"]'];
if (placeholders.some((placeholder) => worker.split(placeholder).length !== 2)) {
  console.error(`${workerSource}: no single ${placeholders.join(" and ")} to stamp`);
  process.exit(1);
}
const stampedWorker = worker
  .replace(placeholders[0], `"${hash.digest("hex").slice(0, 16)}"`)
  .replace(placeholders[1], JSON.stringify(["./", ...siteFiles.keys()]));

mkdirSync(siteDir, { recursive: true });
const outputs = [];
for (const [name, bytes] of [...written, ["service_worker.js", Buffer.from(stampedWorker)], ["index.html", Buffer.from(page)]]) {
  const path = join(siteDir, name);
  writeFileSync(path, bytes);
  if (!name.endsWith(".woff2")) {
    precompress(path);
  }
  outputs.push(path);
}
// Make's syntax: a space in a name is escaped. The page and the worker are the outputs the build knows by name.
const names = (paths) => paths.map((path) => resolve(path).replaceAll(" ", "\\ ")).join(" ");
writeFileSync(depfile, `${names(outputs.slice(-2))}: ${names([...read])}\n`);
