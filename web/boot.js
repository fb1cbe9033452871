// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Runs before the page's modules: keeps the keys pressed until app.js takes
// them, and says what to do where modules cannot load at all (from file://).
// The build makes it a classic script, with the programs' names and files of its build.
import { programFiles, programNames } from "build-facts";

window.keysBeforeStart = [];
addEventListener("keydown", function (event) {
  if (window.keysBeforeStart && !event.ctrlKey && !event.altKey && !event.metaKey) {
    window.keysBeforeStart.push(event.key);
  }
}, true);

// The program the address names is fetched, its glue run and its module compiled now,
// beside the page's modules, not once they have run; app.js takes it from here.
window.earlyProgram = null;
(function () {
  var name = location.hash.slice(1);
  if (location.protocol !== "file:" && programNames.indexOf(name) >= 0 && window.WebAssembly && WebAssembly.compileStreaming) {
    // A variable, not an expression inside import(), which the bundler would take for a pattern of files to bundle.
    var glueUrl = "./" + programFiles[name].glue;
    window.earlyProgram = {
      name: name,
      factory: import(glueUrl).then(function (glue) {
        /** @type {import("../console/web/host_contract").EarlyProgram} */ (window.earlyProgram).glueRun = true;
        return glue.default;
      }),
      glueRun: false,
      compiled: WebAssembly.compileStreaming(fetch(programFiles[name].wasm)),
    };
    // A failure is reported by the start that awaits it.
    window.earlyProgram.factory.catch(function () {});
    window.earlyProgram.compiled.catch(function () {});
  }
})();

// The page's font, preloaded, is loaded now rather than at its first use, so
// that the screen can open in it: the face of the text (load() asks for a
// space), not the rest of code page 437, which waits for a glyph of its own.
if (document.fonts) {
  document.fonts.load('1em "CP437 DejaVu Sans Mono"').catch(function () {});
}

if (location.protocol === "file:") {
  addEventListener("DOMContentLoaded", function () {
    var status = /** @type {HTMLElement} */ (document.getElementById("status"));
    status.classList.add("problem");
    status.textContent = "Selain ei aja ohjelmia tiedostosta: jaa kansio palvelimella. " +
      "The browser does not run the programs from a file: serve this folder, " +
      "for example with `python3 -m http.server` in it, or `make serve` in the source tree, " +
      "and open the address it prints.";
  });
}
