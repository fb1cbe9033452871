// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Minifies a program's Emscripten glue in place with esbuild, once the link has
// written it, as build_site.mjs does the page's own scripts. Any warning fails the build.
// Usage: node web/tools/minify_glue.mjs GLUE_JS
import { transform } from "esbuild";
import { readFileSync, writeFileSync } from "node:fs";

const [glue] = process.argv.slice(2);
if (!glue) {
  console.error("usage: node web/tools/minify_glue.mjs GLUE_JS");
  process.exit(2);
}
const result = await transform(readFileSync(glue, "utf8"), {
  format: "esm",
  minify: true,
  charset: "utf8",
  logLevel: "warning",
  sourcefile: glue,
});
if (result.warnings.length > 0) {
  process.exit(1);
}
writeFileSync(glue, result.code);
