// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The lint of the page's modules and scripts, its server, the browser tests and the bench: ESLint's
// recommended rules, with the globals of the place each file runs in.
import js from "@eslint/js";
import globals from "globals";

export default [
  { ignores: ["build/", "build-*/", "node_modules/"] },
  js.configs.recommended,
  // == only against null, which also takes undefined.
  { rules: { eqeqeq: ["error", "smart"] } },
  // The modules declare with let and const; the classic scripts keep the older forms.
  { files: ["**/*.mjs", "web/app.js"], rules: { "no-var": "error", "prefer-const": "error" } },
  // The page's modules, and its classic scripts: boot.js (a module the build makes one) runs before the
  // modules, the service worker apart.
  { files: ["web/**"], languageOptions: { globals: globals.browser } },
  { files: ["web/service_worker.js"], languageOptions: { sourceType: "script", globals: globals.serviceworker } },
  // Node.js programs; the tests and tools also hand functions to the page, which run there.
  {
    files: ["web/server/**", "web/tools/**", "tests/web/**", "bench/**", "scripts/**"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  // The browser edges' page side: an Emscripten library, with the names Emscripten's glue gives it.
  {
    files: ["console/web/web_host.js"],
    languageOptions: {
      sourceType: "script",
      globals: {
        mergeInto: "readonly",
        LibraryManager: "readonly",
        Module: "readonly",
        Asyncify: "readonly",
        HEAPU8: "readonly",
        HEAP16: "readonly",
      },
    },
  },
];
