// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Copies a script without its closing sourceMappingURL comment: the site does not ship the map it names.
// Usage: node strip_source_map.mjs SOURCE TARGET
import { readFileSync, writeFileSync } from "node:fs";
import process from "node:process";

const [source, target] = process.argv.slice(2);
writeFileSync(target, readFileSync(source, "utf8").replace(/\n\/\/# sourceMappingURL=\S+\s*$/, "\n"));
