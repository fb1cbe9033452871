// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The programs' files: each program's Emscripten glue (its module factory) and its compiled
// WebAssembly, fetched once per page and kept, under the names by content of the page's build:
// no host or cache can give a page another build's file under them.
import { programFiles } from "build-facts";

/**
 * @template T
 * @param {Map<string, Promise<T>>} map
 * @param {string} name
 * @param {() => Promise<T>} load
 * @returns {Promise<T>}
 */
function cached(map, name, load) {
  if (!map.has(name)) {
    map.set(name, load());
  }
  return /** @type {Promise<T>} */ (map.get(name));
}

export class ProgramLoader {
  /** @param {import("../console/web/host_contract").EarlyProgram | null} early boot.js's load of the program the address names */
  constructor(early) {
    /** @type {Map<string, Promise<import("../console/web/host_contract").StartProgram>>} */
    this.factories = new Map();
    /** @type {Map<string, Promise<WebAssembly.Module>>} */
    this.compiled = new Map();
    if (early) {
      this.factories.set(early.name, early.factory);
      this.compiled.set(early.name, early.compiled);
    }
  }

  /**
   * Whether the program's files have arrived whole (the page's resource timing has them), so that their
   * load, begun already, ends in a turn of the event loop.
   * @param {string} name
   */
  arrived(name) {
    const { glue, wasm } = programFiles[name];
    return [glue, wasm].every((file) => performance.getEntriesByName(new URL(file, location.href).href).length > 0);
  }

  /**
   * The program's start function and its compiled module; rejects when either cannot be had.
   * @param {string} name
   */
  load(name) {
    // A path made at run time: the bundler leaves the programs' glue, files of their own, to the browser.
    const glue = `./${programFiles[name].glue}`;
    const factory = cached(this.factories, name, () =>
      import(glue).then((/** @type {{ default: import("../console/web/host_contract").StartProgram }} */ module) => module.default),
    );
    const compiled = cached(this.compiled, name, () =>
      WebAssembly.compileStreaming(fetch(programFiles[name].wasm)),
    );
    return Promise.all([factory, compiled]).then(([startProgram, module]) => ({ startProgram, compiled: module }));
  }
}
